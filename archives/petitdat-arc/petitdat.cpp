// Petit DAT archives: a table of member sizes and a table of groups that place runs of members.
//
//   0        u16  N, member sizes, not 0
//   2        N u32 member sizes, in member order; 0 is a member without data and without an entry
//   2 + 4N   G group records: u32 data offset, u16 first member index (below N)
//   D        member data; D is the first group record's data offset and ends the group table, so
//            G = (D - 4N - 2) / 6, which must be a whole number of at least 1
//
// Groups are put in order of their first index by an exchange sort whose order among equal first indices
// decides the member numbers (order_groups). A group covers the members from its first index up to the next
// greater first index (N for the last), back to back from its data offset; so two groups with one first index
// list the same members twice.
//
// Members have no names: they are written as <archive>-00001 and so on, with the extension of the picture the
// member holds (".CLT", ".CLF", ".CLB", ".CL2") or none.
//
// Refusals (ERR_NOT_SUPPORTED): a window of 12 bytes or less or not longer than 4N + 8, N = 0, a D that leaves no
// whole group table or a table longer than the window, a size or the sum of the sizes over the window or a sum
// of 0, a group whose data offset is below D or not inside the window or whose first index is not below N, and
// a member that would end past the window. ERR_NO_MEMORY for a table that passed but cannot be held.
#include "cl_member.h"
#include "frames.h"

namespace {

constexpr uint32_t GROUP_RECORD = 6;

struct petit_entry {
    uint32_t offset;
    uint32_t size;
};

struct group_record {
    uint32_t offset;
    uint32_t first;
};

// Counters over n places with prefix sums and the search for the k-th set place.
struct fenwick {
    uint32_t* t = nullptr;  // 1-based
    uint32_t n = 0;

    bool alloc(uint32_t places) {
        n = places;
        t = (uint32_t*)heap_alloc_array((uint64_t)places + 1, sizeof(uint32_t));
        return t != nullptr;
    }
    ~fenwick() { heap_free(t); }
    void clear(uint32_t places) {
        n = places;
        for (uint32_t i = 0; i <= places; i++) t[i] = 0;
    }
    // Every place set, built in one pass.
    void fill_ones(uint32_t places) {
        n = places;
        for (uint32_t i = 1; i <= places; i++) t[i] = i & (0u - i);
    }
    void add(uint32_t i, int32_t d) {
        for (i++; i <= n; i += i & (0u - i)) t[i] += (uint32_t)d;
    }
    // The sum of places [0, i).
    uint32_t prefix(uint32_t i) const {
        uint32_t s = 0;
        for (; i > 0; i -= i & (0u - i)) s += t[i];
        return s;
    }
    // The place of the (k+1)-th set place.
    uint32_t find(uint32_t k) const {
        uint32_t pos = 0, step = 1;
        while (step * 2 <= n) step *= 2;
        for (; step > 0; step /= 2)
            if (pos + step <= n && t[pos + step] <= k) {
                pos += step;
                k -= t[pos];
            }
        return pos;
    }
};

// Frees its blocks on every path out.
struct blocks {
    void* list[6] = {};
    int n = 0;
    template <class T>
    T* add(T* p) {
        list[n++] = p;
        return p;
    }
    ~blocks() {
        for (int i = 0; i < n; i++) heap_free(list[i]);
    }
};

// The order of the exchange sort that every archive's numbering follows:
//   for i = 0 .. G-2: for k = i .. G-1: if first[i] > first[k]: swap records i and k
// in O(G log G). It puts the first indices in ascending order; the groups that share a first index f come out
// in the order of a queue that a scan of the table in stored order builds: a group with index f joins at its
// back, a group with a smaller index moves its front to the back. The queue is kept as a list L read from a
// front position h: joining inserts at h (just behind the back) and moving steps h on. Where each group ends
// up in L is found afterwards by placing the groups last to first, each in the free place its insertion index
// counts to.
bool order_groups(const group_record* groups, uint32_t g, uint32_t n, uint32_t* order) {
    blocks b;
    auto* count = b.add((uint32_t*)heap_alloc_array((uint64_t)n + 1, sizeof(uint32_t)));
    auto* by_value = b.add((uint32_t*)heap_alloc_array(g, sizeof(uint32_t)));
    auto* smaller_before = b.add((uint32_t*)heap_alloc_array(g, sizeof(uint32_t)));
    auto* insert_at = b.add((uint32_t*)heap_alloc_array(g, sizeof(uint32_t)));
    auto* fill_at = b.add((uint32_t*)heap_alloc_array(n, sizeof(uint32_t)));
    fenwick tree;
    if (!count || !by_value || !smaller_before || !insert_at || !fill_at || !tree.alloc(g > n ? g : n))
        return false;

    // count[f] becomes the start of f's run in the sorted order, which is also how many groups have a smaller
    // first index.
    for (uint32_t j = 0; j < g; j++) count[groups[j].first + 1]++;
    for (uint32_t f = 0; f < n; f++) count[f + 1] += count[f];
    tree.clear(n);
    for (uint32_t j = 0; j < g; j++) {
        const uint32_t f = groups[j].first;
        smaller_before[j] = tree.prefix(f);
        tree.add(f, 1);
    }
    for (uint32_t f = 0; f < n; f++) fill_at[f] = count[f];
    for (uint32_t j = 0; j < g; j++) by_value[fill_at[groups[j].first]++] = j;

    for (uint32_t start = 0; start < g;) {
        const uint32_t f = groups[by_value[start]].first;
        uint32_t m = 0;
        while (start + m < g && groups[by_value[start + m]].first == f) m++;
        const uint32_t* run = by_value + start;
        uint64_t h = 0;
        for (uint32_t t = 0; t < m; t++) {
            if (t > 0) {
                h = (h + smaller_before[run[t]] - smaller_before[run[t - 1]]) % t;
                insert_at[t] = (uint32_t)h;
                h++;
            } else {
                insert_at[t] = 0;
            }
        }
        h = (h + (count[f] - smaller_before[run[m - 1]])) % m;
        tree.fill_ones(m);
        uint32_t* placed = order + start;
        for (uint32_t t = m; t-- > 0;) {
            const uint32_t slot = tree.find(insert_at[t]);
            tree.add(slot, -1);
            placed[slot] = run[t];
        }
        // The queue is L read from h on, round to h - 1.
        for (uint32_t t = 0; t < m; t++) insert_at[t] = placed[(h + t) % m];
        for (uint32_t t = 0; t < m; t++) placed[t] = insert_at[t];
        start += m;
    }
    return true;
}

ERRCODE read_petit_index(bytestream& s, petit_entry** entries_out, uint32_t* count_out) {
    const uint64_t window = s.size();
    s.seek(0, SEEK_FROM_START);
    const uint32_t n = s.read_u16le();
    if (window <= 12 || n == 0 || window <= 4ull * n + 8) return ERR_NOT_SUPPORTED;

    blocks b;
    auto* sizes = b.add((uint32_t*)heap_alloc_array(n, sizeof(uint32_t)));
    auto* size_before = b.add((uint64_t*)heap_alloc_array((uint64_t)n + 1, sizeof(uint64_t)));
    auto* nonzero_before = b.add((uint32_t*)heap_alloc_array((uint64_t)n + 1, sizeof(uint32_t)));
    if (!sizes || !size_before || !nonzero_before) return ERR_NO_MEMORY;
    for (uint32_t i = 0; i < n; i++) {
        sizes[i] = s.read_u32le();
        if (sizes[i] > window) return ERR_NOT_SUPPORTED;
        size_before[i + 1] = size_before[i] + sizes[i];
        nonzero_before[i + 1] = nonzero_before[i] + (sizes[i] != 0);
    }
    if (size_before[n] == 0 || size_before[n] > window) return ERR_NOT_SUPPORTED;

    // D is compared before the subtraction, which would otherwise wrap.
    const uint64_t table_start = 4ull * n + 2;
    const uint64_t d = s.read_u32le();
    if (d <= table_start || (d - table_start) % GROUP_RECORD != 0) return ERR_NOT_SUPPORTED;
    const uint64_t g = (d - table_start) / GROUP_RECORD;
    if (g > 1 && window - (table_start + GROUP_RECORD) <= GROUP_RECORD * (g - 1)) return ERR_NOT_SUPPORTED;

    // Every record is judged before the table is held, so that a large file that is no archive is refused
    // as such.
    s.seek(table_start, SEEK_FROM_START);
    for (uint64_t j = 0; j < g; j++) {
        const uint32_t offset = s.read_u32le();
        const uint32_t first = s.read_u16le();
        if (offset < d || offset >= window || first >= n) return ERR_NOT_SUPPORTED;
    }
    auto* groups = b.add((group_record*)heap_alloc_array(g, sizeof(group_record)));
    auto* order = b.add((uint32_t*)heap_alloc_array(g, sizeof(uint32_t)));
    if (!groups || !order) return ERR_NO_MEMORY;
    s.seek(table_start, SEEK_FROM_START);
    for (uint64_t j = 0; j < g; j++) {
        groups[j].offset = s.read_u32le();
        groups[j].first = s.read_u16le();
        // Read again: the file may have changed since it was judged.
        if (groups[j].offset < d || groups[j].offset >= window || groups[j].first >= n) return ERR_NOT_SUPPORTED;
    }
    if (!order_groups(groups, (uint32_t)g, n, order)) return ERR_NO_MEMORY;

    // A group's members end where the next greater first index begins.
    auto range_end = [&](uint64_t k) {
        const uint32_t f = groups[order[k]].first;
        while (k < g && groups[order[k]].first == f) k++;
        return k < g ? groups[order[k]].first : n;
    };
    uint64_t count = 0;
    for (uint64_t k = 0; k < g;) {
        const uint32_t first = groups[order[k]].first, end = range_end(k);
        for (; k < g && groups[order[k]].first == first; k++) {
            if (groups[order[k]].offset + (size_before[end] - size_before[first]) > window)
                return ERR_NOT_SUPPORTED;
            count += nonzero_before[end] - nonzero_before[first];
        }
    }
    if (count > UINT32_MAX) return ERR_NO_MEMORY;
    auto* entries = (petit_entry*)heap_alloc_array(count, sizeof(petit_entry));
    if (!entries) return ERR_NO_MEMORY;
    uint64_t e = 0;
    for (uint64_t k = 0; k < g;) {
        const uint32_t first = groups[order[k]].first, end = range_end(k);
        for (; k < g && groups[order[k]].first == first; k++) {
            uint32_t running = groups[order[k]].offset;  // the range ends inside the window, checked above
            for (uint32_t i = first; i < end; i++) {
                if (sizes[i] == 0) continue;
                entries[e++] = petit_entry{running, sizes[i]};
                running += sizes[i];
            }
        }
    }
    *entries_out = entries;
    *count_out = (uint32_t)count;
    return ERR_OK;
}

struct petitdat_format {
    using entry_type = petit_entry;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, petit_entry** entries, uint32_t* count) {
        return read_petit_index(s, entries, count);
    }

    static const char* content_extension(bytestream& s, const petit_entry& e) {
        return cl_member_extension(sniff_cl_member(s, e.offset, e.size, cl2_pictures::looked_for));
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(petitdat_format)
