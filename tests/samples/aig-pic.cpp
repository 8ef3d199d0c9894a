// Sample AIG picture: the sunset coded as runs, each run's colour taken from the list when it is there.
#include <algorithm>

#include "aig_writer.h"
#include "bitcoded_scenes.h"
#include "samples.h"

bytes sample_aig_sunset(uint16_t w, uint16_t h) {
    const bytes bgr = sunset_bgr(w, h);  // top row first; the file's rows run bottom row first
    std::vector<uint32_t> px;
    for (uint32_t y = h; y-- > 0;)
        for (uint32_t x = 0; x < w; x++) {
            const uint8_t* c = &bgr[(y * w + x) * 3];
            px.push_back(c[0] | c[1] << 8 | c[2] << 16);
        }
    std::vector<uint32_t> list(128, 0);
    aig_codes codes;
    for (size_t i = 0; i < px.size();) {
        size_t n = 1;
        while (i + n < px.size() && px[i + n] == px[i] && n < 63) n++;
        const auto at = std::find(list.begin(), list.end(), px[i]);
        if (at != list.end()) {
            codes.list_run((uint32_t)(at - list.begin()), (uint32_t)n);
            list.erase(at);
        } else {
            codes.run((uint32_t)n, px[i]);
            list.pop_back();
        }
        list.insert(list.begin(), px[i]);
        i += n;
    }
    return make_aig(w, h, codes.data);
}

VMX_SAMPLES(aig_pic, "aig-pic") { return {{"sunset.AIG", sample_aig_sunset(64, 40)}}; }
