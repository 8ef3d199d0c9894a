// Sample Director files: a movie (big-endian) with bitmaps of every depth, a palette member and a CLUT, the same
// cast little-endian, and a projector holding the movie beside a file that is no movie.
#include "director_writer.h"
#include "samples.h"

VMX_SAMPLES(directordat_arc, "directordat-arc") {
    director_movie movie = sample_director_movie(false);
    director_movie cast = sample_director_movie(true);
    cast.form = "MC95";
    return {{"SCENE.DIR", director_file(movie)},
            {"CAST.CXT", director_file(cast)},
            {"GAME.EXE", director_projector_of(false, {{false, {}, bytes(40, 0x90)}, {true, movie, {}}})}};
}
