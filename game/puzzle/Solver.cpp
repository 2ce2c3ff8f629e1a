#include "game/puzzle/Solver.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace solver {

namespace {

constexpr int kColours = flood::kColourCount;
constexpr int kMasks = 1 << kColours;
constexpr int kMaxRegions = flood::kMaxSide * flood::kMaxSide;
constexpr int kUnreachable = 1 << 20;

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------
// The region graph: every same-colour connected group of cells is one node; region 0 holds
// (0, 0). A region whose cells hold no colour number is kept with colour -1: no move can
// ever take it, so a board with one outside region 0 has no solution.

struct Graph {
    int regions = 0;
    std::vector<int> colour;
    std::vector<int> size;
    std::vector<std::pair<int, int>> edges;  // each touching pair once, lower number first
};

bool BuildGraph(const flood::Cells& cells, int width, int height, Graph& graph) {
    if (width < 1 || height < 1 || !flood::IsSize(width, height)) return false;
    int label[flood::kMaxSide][flood::kMaxSide];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) label[y][x] = -1;
    int queue[kMaxRegions];
    const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    // Numbered in reading order from (0, 0), so region 0 is the start region.
    for (int sy = 0; sy < height; ++sy) {
        for (int sx = 0; sx < width; ++sx) {
            if (label[sy][sx] >= 0) continue;
            const int id = graph.regions++;
            const int value = cells[sy][sx];
            graph.colour.push_back(flood::IsColour(value) ? value : -1);
            int head = 0, tail = 0, count = 0;
            label[sy][sx] = id;
            queue[tail++] = sy * flood::kMaxSide + sx;
            while (head < tail) {
                const int x = queue[head] % flood::kMaxSide, y = queue[head] / flood::kMaxSide;
                ++head;
                ++count;
                for (int i = 0; i < 4; ++i) {
                    const int nx = x + dx[i], ny = y + dy[i];
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    if (label[ny][nx] >= 0 || cells[ny][nx] != value) continue;
                    label[ny][nx] = id;
                    queue[tail++] = ny * flood::kMaxSide + nx;
                }
            }
            graph.size.push_back(count);
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int a = label[y][x];
            if (x + 1 < width && label[y][x + 1] != a)
                graph.edges.emplace_back(std::min(a, label[y][x + 1]), std::max(a, label[y][x + 1]));
            if (y + 1 < height && label[y + 1][x] != a)
                graph.edges.emplace_back(std::min(a, label[y + 1][x]), std::max(a, label[y + 1][x]));
        }
    }
    std::sort(graph.edges.begin(), graph.edges.end());
    graph.edges.erase(std::unique(graph.edges.begin(), graph.edges.end()), graph.edges.end());
    return true;
}

bool Floodable(const Graph& graph) {
    for (int r = 1; r < graph.regions; ++r)
        if (graph.colour[r] < 0) return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Sets of regions, W words: the word count follows the board so a 9 x 9 board pays for one.

template <int W>
struct Bits {
    std::uint64_t w[W];

    static Bits None() {
        Bits b;
        for (int i = 0; i < W; ++i) b.w[i] = 0;
        return b;
    }
    void Set(int bit) { w[bit >> 6] |= std::uint64_t{1} << (bit & 63); }
    bool Any() const {
        std::uint64_t acc = 0;
        for (int i = 0; i < W; ++i) acc |= w[i];
        return acc != 0;
    }
    bool Within(const Bits& other) const {  // this is a subset of other
        std::uint64_t acc = 0;
        for (int i = 0; i < W; ++i) acc |= w[i] & ~other.w[i];
        return acc == 0;
    }
    bool operator==(const Bits& other) const {
        for (int i = 0; i < W; ++i)
            if (w[i] != other.w[i]) return false;
        return true;
    }
    Bits& operator|=(const Bits& o) {
        for (int i = 0; i < W; ++i) w[i] |= o.w[i];
        return *this;
    }
    Bits operator|(const Bits& o) const {
        Bits r;
        for (int i = 0; i < W; ++i) r.w[i] = w[i] | o.w[i];
        return r;
    }
    Bits operator&(const Bits& o) const {
        Bits r;
        for (int i = 0; i < W; ++i) r.w[i] = w[i] & o.w[i];
        return r;
    }
    Bits Minus(const Bits& o) const {
        Bits r;
        for (int i = 0; i < W; ++i) r.w[i] = w[i] & ~o.w[i];
        return r;
    }
    std::uint64_t Hash() const {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (int i = 0; i < W; ++i) {
            h = (h ^ w[i]) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 29;
        }
        return h;
    }
};

// Index table over a vector of states: open addressing, at most half full.
template <int W>
class StateTable {
public:
    explicit StateTable(const std::vector<Bits<W>>& states) : states_(states) { slots_.assign(1024, -1); }

    int Find(const Bits<W>& state) const {
        for (std::size_t i = state.Hash() & Mask();; i = (i + 1) & Mask()) {
            const int at = slots_[i];
            if (at < 0) return -1;
            if (states_[static_cast<std::size_t>(at)] == state) return at;
        }
    }
    // `index` names a state already in the vector and not yet in the table.
    void Insert(int index) {
        if (2 * (count_ + 1) > slots_.size()) Grow();
        Place(index);
        ++count_;
    }
    std::size_t Bytes() const { return slots_.size() * sizeof(int); }

private:
    std::size_t Mask() const { return slots_.size() - 1; }
    void Place(int index) {
        std::size_t i = states_[static_cast<std::size_t>(index)].Hash() & Mask();
        while (slots_[i] >= 0) i = (i + 1) & Mask();
        slots_[i] = index;
    }
    void Grow() {
        std::vector<int> old;
        old.swap(slots_);
        slots_.assign(old.size() * 2, -1);
        for (int at : old)
            if (at >= 0) Place(at);
    }

    const std::vector<Bits<W>>& states_;
    std::vector<int> slots_;
    std::size_t count_ = 0;
};

// Colour sets in order of size, so every set comes after the sets it contains.
struct MaskOrder {
    int order[kMasks];
    MaskOrder() {
        int n = 0;
        for (int bits = 0; bits <= kColours; ++bits)
            for (int m = 0; m < kMasks; ++m)
                if (__builtin_popcount(static_cast<unsigned>(m)) == bits) order[n++] = m;
    }
};
const MaskOrder kMaskOrder;

int LowestColour(unsigned mask) { return __builtin_ctz(mask); }

// ---------------------------------------------------------------------------------------

template <int W>
class Search {
public:
    using B = Bits<W>;

    Search(const Graph& graph, const Options& options, Clock::time_point start)
        : options_(options), start_(start), regions_(graph.regions), size_(graph.size) {
        adjacent_.assign(static_cast<std::size_t>(regions_), B::None());
        for (const auto& edge : graph.edges) {
            adjacent_[static_cast<std::size_t>(edge.first)].Set(edge.second);
            adjacent_[static_cast<std::size_t>(edge.second)].Set(edge.first);
        }
        for (auto& set : colourSet_) set = B::None();
        all_ = B::None();
        for (int r = 0; r < regions_; ++r) {
            all_.Set(r);
            if (graph.colour[static_cast<std::size_t>(r)] >= 0) colourSet_[graph.colour[static_cast<std::size_t>(r)]].Set(r);
        }
        root_ = B::None();
        root_.Set(0);
    }

    int RootBound() { return Bound(root_); }

    Result Run() {
        Result result;
        if (root_ == all_) {
            result.optimal = true;
            return result;
        }
        rootBound_ = Bound(root_);
        ++nodes_;
        // Upper bounds first: the greedy pass always runs to its end, so there is an answer
        // whatever the budget; wider beams follow while a tenth of the time lasts.
        Beam(1, best_, true);
        lastBeamWidth_ = 1;
        RunBeams(0.1);
        if (static_cast<int>(best_.size()) <= rootBound_) {
            optimal_ = true;
        } else if (!OutOfTime()) {
            if (RunExact()) optimal_ = true;
            else if (!OutOfTime()) RunBeams(1.0);  // out of room: the rest of the time on beams
        }
        result.moves = best_;
        result.optimal = optimal_;
        result.nodes = nodes_;
        return result;
    }

    // The fewest moves that flood `flooded` from this state are at least this many.
    //
    // A region r is taken by a move of its colour while a neighbour taken earlier (or already
    // flooded) touches it, so the colours along some path from the flood to r, in path order,
    // are a subsequence of the moves. Every colour still on the board also needs a move of its
    // own; those not on that path need moves outside it. So the moves number at least
    //   min over paths P to r of  len(P) + |colours left \ colours(P)|
    //   = colours left + min over P of (len(P) - |colours(P)|)   (the path's repeated colours)
    // for every region r; the bound is the largest over r. It is at least the colour count and
    // at least every region's distance, and no move lowers it by more than one.
    //
    // The repeats are found level by level (level e: paths with e repeated colours) for every
    // colour set, each level a set of regions. A region reached with the colour set m at level
    // e makes the same region with any superset of m at level e or later redundant: every
    // continuation costs the superset at least as much.
    //
    // With a cap, the levels stop once the bound is known to reach it; the value returned is
    // then still a bound, at least the cap, but maybe below the full one.
    int Bound(const B& flooded, int cap = kUnreachable) const {
        const B open = all_.Minus(flooded);
        if (!open.Any()) return 0;
        B colourOpen[kColours];
        unsigned left = 0;
        for (int c = 0; c < kColours; ++c) {
            colourOpen[c] = colourSet_[c] & open;
            if (colourOpen[c].Any()) left |= 1u << c;
        }
        const int colourCount = __builtin_popcount(left);

        B ofColours[kMasks];  // open regions whose colour is in the set
        B reached[kMasks];    // this level's new regions per colour set
        B nextTo[kMasks];     // open neighbours of this level's regions, per colour set
        B prevNextTo[kMasks];
        bool has[kMasks] = {};
        bool prevHas[kMasks] = {};
        B seen[kMasks];       // regions reached with the set or a subset of it, so far
        ofColours[0] = B::None();
        for (int i = 0; i < kMasks; ++i) {
            const int m = kMaskOrder.order[i];
            if (static_cast<unsigned>(m) & ~left) continue;
            seen[m] = B::None();
            if (m) ofColours[m] = ofColours[m & (m - 1)] | colourOpen[LowestColour(static_cast<unsigned>(m))];
        }
        B covered = B::None();
        for (int level = 0;; ++level) {
            if (colourCount + level >= cap) return colourCount + level;
            bool any = false;
            for (int i = 0; i < kMasks; ++i) {
                const int m = kMaskOrder.order[i];
                if (static_cast<unsigned>(m) & ~left) continue;
                has[m] = false;
                if (m == 0) {
                    if (level > 0) continue;
                    reached[0] = flooded;
                    seen[0] = flooded;
                } else {
                    B found = B::None();
                    for (unsigned rest = static_cast<unsigned>(m); rest; rest &= rest - 1) {
                        const int c = LowestColour(rest);
                        const int without = m & ~(1 << c);
                        seen[m] |= seen[without];
                        if (has[without]) found |= nextTo[without] & colourOpen[c];
                    }
                    if (level > 0 && prevHas[m]) found |= prevNextTo[m] & ofColours[m];
                    reached[m] = found.Minus(seen[m]);
                    if (!reached[m].Any()) continue;
                    seen[m] |= reached[m];
                    covered |= reached[m];
                }
                has[m] = true;
                any = true;
                nextTo[m] = Neighbours(reached[m]) & open;
            }
            if (open.Within(covered)) return colourCount + level;
            if (!any) return kUnreachable;
            for (int m = 0; m < kMasks; ++m) {
                prevHas[m] = has[m];
                if (has[m]) prevNextTo[m] = nextTo[m];
            }
        }
    }

private:
    struct Node {
        int parent;
        std::uint16_t g;
        std::uint16_t bound;
        std::uint8_t move;
        bool closed;
        bool capped;  // the bound stopped at the cut of its time: maybe more when reached sooner
    };
    struct Child {
        B state;
        int move;
    };

    B Neighbours(const B& set) const {
        // Accumulated in locals, not in the result, so the words can stay in registers.
        std::uint64_t acc[W] = {};
        const B* adjacent = adjacent_.data();
        for (int i = 0; i < W; ++i)
            for (std::uint64_t x = set.w[i]; x; x &= x - 1) {
                const B& near = adjacent[i * 64 + __builtin_ctzll(x)];
                for (int k = 0; k < W; ++k) acc[k] |= near.w[k];
            }
        B out;
        for (int k = 0; k < W; ++k) out.w[k] = acc[k];
        return out;
    }

    // The moves worth trying from `flooded`: one per colour on its border. A move that takes
    // the last regions of its colour is always part of some shortest solution (moving it to
    // the front never floods less), so when there is one it is the only child.
    int Children(const B& flooded, Child* out) const {
        const B border = Neighbours(flooded).Minus(flooded);
        int n = 0;
        for (int c = 0; c < kColours; ++c) {
            const B taken = border & colourSet_[c];
            if (!taken.Any()) continue;
            if ((colourSet_[c].Minus(flooded)).Within(taken)) {
                out[0] = {flooded | taken, c};
                return 1;
            }
            out[n++] = {flooded | taken, c};
        }
        return n;
    }

    int Area(const B& set) const {
        int area = 0;
        for (int i = 0; i < W; ++i)
            for (std::uint64_t x = set.w[i]; x; x &= x - 1)
                area += size_[static_cast<std::size_t>(i * 64 + __builtin_ctzll(x))];
        return area;
    }

    bool OutOfTime() {
        if (stopped_) return true;
        if (options_.cancel && options_.cancel->load(std::memory_order_relaxed)) stopped_ = true;
        if (std::chrono::duration<double>(Clock::now() - start_).count() >= options_.seconds) stopped_ = true;
        return stopped_;
    }
    double Elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

    // Beams of growing width while `share` of the budget lasts (judged by the last beam's
    // cost); each keeps, per move, the states with the lowest bound, the larger flooded area
    // first among equals.
    void RunBeams(double share) {
        while (!OutOfTime() && lastBeamWidth_ < (1 << 16)) {
            if (static_cast<int>(best_.size()) <= rootBound_) return;
            const double before = Elapsed();
            if (before + lastBeamCost_ * 4.5 > share * options_.seconds) return;
            const int width = lastBeamWidth_ * 4;
            // A beam keeps about width x moves x colours states; the node budget bounds it too.
            if (static_cast<double>(width) * static_cast<double>(best_.size()) * kColours >
                static_cast<double>(options_.maxNodes))
                return;
            std::vector<int> moves;
            if (!Beam(width, moves, false)) return;
            if (moves.size() < best_.size()) best_ = moves;
            lastBeamWidth_ = width;
            lastBeamCost_ = Elapsed() - before;
        }
    }

    bool Beam(int width, std::vector<int>& moves, bool toTheEnd) {
        struct Trace {
            int parent;
            int move;
        };
        struct Candidate {
            int index;  // into states
            int bound;
            int area;
        };
        std::vector<B> states{root_};
        std::vector<Trace> trace{{-1, -1}};
        StateTable<W> seen(states);
        seen.Insert(0);
        std::vector<int> level{0};
        std::vector<Candidate> next;
        Child children[kColours];
        for (int depth = 1;; ++depth) {
            next.clear();
            for (int at : level) {
                if (!toTheEnd && (OutOfTime() || static_cast<long long>(states.size()) >= options_.maxNodes))
                    return false;
                const B state = states[static_cast<std::size_t>(at)];
                const int n = Children(state, children);
                for (int k = 0; k < n; ++k) {
                    if (children[k].state == all_) {
                        moves.assign(static_cast<std::size_t>(depth), 0);
                        moves[static_cast<std::size_t>(depth - 1)] = children[k].move;
                        int back = depth - 2;
                        for (int t = at; t > 0; t = trace[static_cast<std::size_t>(t)].parent)
                            moves[static_cast<std::size_t>(back--)] = trace[static_cast<std::size_t>(t)].move;
                        return true;
                    }
                    if (seen.Find(children[k].state) >= 0) continue;
                    states.push_back(children[k].state);
                    trace.push_back({at, children[k].move});
                    const int index = static_cast<int>(states.size()) - 1;
                    seen.Insert(index);
                    ++nodes_;
                    next.push_back({index, Bound(children[k].state), Area(children[k].state)});
                }
            }
            if (next.empty()) return false;  // cannot happen on a floodable board
            auto better = [](const Candidate& a, const Candidate& b) {
                if (a.bound != b.bound) return a.bound < b.bound;
                if (a.area != b.area) return a.area > b.area;
                return a.index < b.index;
            };
            if (static_cast<int>(next.size()) > width) {
                std::nth_element(next.begin(), next.begin() + (width - 1), next.end(), better);
                next.resize(static_cast<std::size_t>(width));
            }
            level.clear();
            for (const Candidate& c : next) level.push_back(c.index);
        }
    }

    // Best-first search on g + bound, deeper states first among equals, pruned at the best
    // solution known. True when it proved the best known solution the shortest.
    bool RunExact() {
        std::vector<B> states;
        std::vector<Node> nodes;
        StateTable<W> table(states);
        int limit = static_cast<int>(best_.size());  // only strictly shorter solutions count
        // open[f][g]: stacks of node indices; an entry is stale when its node's g improved.
        std::vector<std::vector<std::vector<int>>> open(static_cast<std::size_t>(limit));
        for (auto& row : open) row.resize(static_cast<std::size_t>(limit));

        states.push_back(root_);
        nodes.push_back({-1, 0, static_cast<std::uint16_t>(rootBound_), 0, false, false});
        table.Insert(0);
        open[static_cast<std::size_t>(nodes[0].bound)][0].push_back(0);
        Child children[kColours];
        long long expanded = 0;
        int f = nodes[0].bound;
        while (true) {
            // Lowest f first; within it, the deepest g.
            int g = -1;
            while (f < limit) {
                auto& row = open[static_cast<std::size_t>(f)];
                for (int k = std::min(f, limit - 1); k >= 0; --k)
                    if (!row[static_cast<std::size_t>(k)].empty()) {
                        g = k;
                        break;
                    }
                if (g >= 0) break;
                ++f;
            }
            if (f >= limit) return true;
            if ((++expanded & 15) == 0 && OutOfTime()) return false;
            auto& stack = open[static_cast<std::size_t>(f)][static_cast<std::size_t>(g)];
            const int at = stack.back();
            stack.pop_back();
            if (nodes[static_cast<std::size_t>(at)].g != g || nodes[static_cast<std::size_t>(at)].closed) continue;
            nodes[static_cast<std::size_t>(at)].closed = true;
            const B state = states[static_cast<std::size_t>(at)];
            const int n = Children(state, children);
            const int childG = g + 1;
            for (int k = 0; k < n; ++k) {
                if (children[k].state == all_) {
                    if (childG < limit) {
                        limit = childG;
                        best_.assign(static_cast<std::size_t>(childG), 0);
                        best_[static_cast<std::size_t>(childG - 1)] = children[k].move;
                        int back = childG - 2;
                        for (int t = at; t > 0; t = nodes[static_cast<std::size_t>(t)].parent)
                            best_[static_cast<std::size_t>(back--)] = nodes[static_cast<std::size_t>(t)].move;
                    }
                    continue;
                }
                int index = table.Find(children[k].state);
                int bound;
                if (index >= 0) {
                    Node& known = nodes[static_cast<std::size_t>(index)];
                    if (known.g <= childG) continue;
                    known.g = static_cast<std::uint16_t>(childG);
                    known.parent = at;
                    known.move = static_cast<std::uint8_t>(children[k].move);
                    known.closed = false;
                    if (known.capped && childG + known.bound < limit) {
                        known.bound = static_cast<std::uint16_t>(Bound(children[k].state, limit - childG));
                        known.capped = childG + known.bound >= limit;
                    }
                    bound = known.bound;
                } else {
                    if (static_cast<long long>(states.size()) >= options_.maxNodes) return false;
                    // Only whether the child reaches the cut matters beyond it.
                    bound = Bound(children[k].state, limit - childG);
                    ++nodes_;
                    states.push_back(children[k].state);
                    nodes.push_back({at, static_cast<std::uint16_t>(childG), static_cast<std::uint16_t>(bound),
                                     static_cast<std::uint8_t>(children[k].move), false, childG + bound >= limit});
                    index = static_cast<int>(states.size()) - 1;
                    table.Insert(index);
                }
                const int childF = childG + bound;
                if (childF < limit) open[static_cast<std::size_t>(childF)][static_cast<std::size_t>(childG)].push_back(index);
            }
        }
    }

    const Options& options_;
    Clock::time_point start_;
    int regions_;
    std::vector<int> size_;
    std::vector<B> adjacent_;
    B colourSet_[kColours];
    B all_;
    B root_;
    std::vector<int> best_;
    bool optimal_ = false;
    bool stopped_ = false;
    long long nodes_ = 0;
    int lastBeamWidth_ = 0;
    double lastBeamCost_ = 0;
    int rootBound_ = 0;
};

template <typename F>
auto WithWords(int regions, F&& f) {
    switch ((regions + 63) / 64) {
        case 1: return f(std::integral_constant<int, 1>{});
        case 2: return f(std::integral_constant<int, 2>{});
        case 3: return f(std::integral_constant<int, 3>{});
        case 4: return f(std::integral_constant<int, 4>{});
        case 5: return f(std::integral_constant<int, 5>{});
        case 6: return f(std::integral_constant<int, 6>{});
        default: return f(std::integral_constant<int, 7>{});
    }
}

}  // namespace

Result Solve(const flood::Cells& cells, int width, int height, const Options& options) {
    const Clock::time_point start = Clock::now();
    Graph graph;
    if (!BuildGraph(cells, width, height, graph) || !Floodable(graph)) return {};
    return WithWords(graph.regions, [&](auto words) {
        Search<decltype(words)::value> search(graph, options, start);
        return search.Run();
    });
}

int LowerBound(const flood::Cells& cells, int width, int height) {
    Graph graph;
    if (!BuildGraph(cells, width, height, graph) || !Floodable(graph)) return -1;
    const Options options;
    return WithWords(graph.regions, [&](auto words) {
        Search<decltype(words)::value> search(graph, options, Clock::now());
        return search.RootBound();
    });
}

}  // namespace solver
