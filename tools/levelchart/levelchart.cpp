// wriggle-levelchart: draws the difficulty chart of the level set as a PNG.
//
//   wriggle-levelchart FIGURES.csv OUT.png
//
// FIGURES.csv is what `wriggle-levelgen report --csv` writes from the solver: one line per level,
// "index,moves,bestfirst". The upper panel shows each level's shortest solution in moves, the lower
// one the states a best-first player takes before it wins, on a logarithmic scale; the last bar is
// the bonus level. A dashed line marks 60 moves, the most a level may take.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Bars take their place and number from the order of the rows in the file, so the input must
// already be in level order with the bonus level last.
struct Row {
    int index = 0;
    int moves = 0;
    double states = 0;
};

// The image is kTop + 2 * kPanel + kGap + 50 = 770 pixels high. The lower panel ends at 720, which
// leaves room for the level numbers at 736 and the caption at 760; a change to one size moves all
// that follows it.
constexpr int kWidth = 1400;
constexpr int kPanel = 300;
constexpr int kLeft = 90;
constexpr int kRight = 20;
constexpr int kTop = 50;
constexpr int kGap = 70;

void Fill(SDL_Surface* s, int x, int y, int w, int h, Uint32 rgb) {
    SDL_Rect r{x, y, w, h};
    SDL_FillRect(s, &r, SDL_MapRGB(s->format, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255));
}

// Dashes of 6 pixels every 12 from kLeft. The last one starts at 1374 and so ends exactly at the
// right margin, 1380.
void Dashed(SDL_Surface* s, int y, Uint32 rgb) {
    for (int x = kLeft; x < kWidth - kRight; x += 12) Fill(s, x, y, 6, 2, rgb);
}

// y is the vertical middle of the text; x is its left edge, or its right edge when right is set.
// Without a font nothing is drawn, so the chart still comes out, only without words.
void Text(SDL_Surface* s, TTF_Font* font, const std::string& text, int x, int y, bool right = false) {
    if (!font) return;
    SDL_Surface* t = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{0x2B, 0x23, 0x40, 255});
    if (!t) return;
    SDL_Rect r{right ? x - t->w : x, y - t->h / 2, t->w, t->h};
    SDL_BlitSurface(t, nullptr, s, &r);
    SDL_FreeSurface(t);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wriggle-levelchart FIGURES.csv OUT.png\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::vector<Row> rows;
    for (std::string line; std::getline(in, line);) {
        Row r;
        char c1 = 0, c2 = 0;
        std::istringstream ss(line);
        // A line counts only when all three numbers and both commas are read, so a heading or a
        // blank line is passed over without a message. Text after the third number is ignored.
        if (ss >> r.index >> c1 >> r.moves >> c2 >> r.states && c1 == ',' && c2 == ',') rows.push_back(r);
    }
    if (rows.empty()) {
        std::fprintf(stderr, "%s: no figures\n", argv[1]);
        return 1;
    }
    if (SDL_Init(0) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "SDL cannot start: %s\n", SDL_GetError());
        return 1;
    }
    TTF_Font* font = nullptr;
    // The first font that opens is kept. When neither does, font stays null and Text draws
    // nothing.
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf"})
        if (!font) font = TTF_OpenFont(path, 16);

    const int height = kTop + 2 * kPanel + kGap + 50;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kWidth, height, 32, SDL_PIXELFORMAT_ARGB8888);
    Fill(s, 0, 0, kWidth, height, 0xFFFFFF);
    const int n = static_cast<int>(rows.size());
    // Kept as a fraction so that rounding does not add up along the row. With 43 levels a slot is
    // 1290 / 43 = 30 pixels and a bar 21, and the first bar starts at 90 + 4 = 94.
    const double slot = static_cast<double>(kWidth - kLeft - kRight) / n;
    const int bar = std::max(2, static_cast<int>(slot * 0.7));

    int maxMoves = 60;  // the limit stays in sight
    // Starting at 10 makes decades at least 1, so the divisions by it below cannot be by zero.
    double maxStates = 10;
    for (const Row& r : rows)
        maxMoves = std::max(maxMoves, r.moves), maxStates = std::max(maxStates, r.states);
    // Rounded up to a full ten so that the top grid line is the panel's upper edge: 61 moves give
    // a scale of 70, while 60 stays 60.
    maxMoves = (maxMoves + 9) / 10 * 10;
    const double decades = std::ceil(std::log10(maxStates));

    // Panel 1: moves.
    const int top1 = kTop, bottom1 = kTop + kPanel;
    Text(s, font, "shortest solution (moves) per level", kLeft, top1 - 25);
    for (int m = 0; m <= maxMoves; m += 10) {
        // Multiplied before dividing, since this is integer arithmetic: 20 of 60 moves lie 300 *
        // 20 / 60 = 100 pixels above the bottom, where m / maxMoves alone would give 0.
        const int y = bottom1 - kPanel * m / maxMoves;
        Fill(s, kLeft, y, kWidth - kLeft - kRight, 1, 0xDDDDDD);
        Text(s, font, std::to_string(m), kLeft - 8, y, true);
    }
    // Panel 2: states, logarithmic.
    const int top2 = bottom1 + kGap, bottom2 = top2 + kPanel;
    Text(s, font, "states a best-first player takes before it wins (log scale)", kLeft, top2 - 25);
    for (int d = 0; d <= static_cast<int>(decades); ++d) {
        const int y = bottom2 - static_cast<int>(kPanel * d / decades);
        Fill(s, kLeft, y, kWidth - kLeft - kRight, 1, 0xDDDDDD);
        // Powers of ten are shortened from a thousand up: d = 2 gives 100, d = 4 gives 10k, d = 6
        // gives 1M.
        std::string label = d < 3 ? std::to_string(static_cast<int>(std::pow(10, d)))
                                  : (d < 6 ? std::to_string(static_cast<int>(std::pow(10, d - 3))) + "k"
                                           : std::to_string(static_cast<int>(std::pow(10, d - 6))) + "M");
        Text(s, font, label, kLeft - 8, y, true);
    }
    for (int i = 0; i < n; ++i) {
        const Row& r = rows[static_cast<std::size_t>(i)];
        const int x = kLeft + static_cast<int>(i * slot + (slot - bar) / 2);
        const bool bonus = i + 1 == n;
        const int h1 = kPanel * r.moves / maxMoves;
        Fill(s, x, bottom1 - h1, bar, h1, bonus ? 0x7B5CD6 : 0xF2A541);
        // Counts below 1 are taken as 1, whose logarithm is 0, so they give a bar of no height.
        // With five decades, 1000 states reach 300 * 3 / 5 = 180 pixels.
        const int h2 = static_cast<int>(kPanel * std::log10(std::max(1.0, r.states)) / decades);
        Fill(s, x, bottom2 - h2, bar, h2, bonus ? 0x7B5CD6 : 0x3E9BE0);
        if ((i + 1) % 5 == 0 || i == 0) Text(s, font, std::to_string(i + 1), x + bar / 2 - 6, bottom2 + 16);
    }
    if (maxMoves >= 60) {
        Dashed(s, bottom1 - kPanel * 60 / maxMoves, 0xE8453C);
        Text(s, font, "60", kWidth - kRight - 30, bottom1 - kPanel * 60 / maxMoves - 12);
    }
    Text(s, font, "level (the last bar is the bonus level)", kLeft, bottom2 + 40);

    const int rc = IMG_SavePNG(s, argv[2]);
    if (rc != 0) std::fprintf(stderr, "%s: cannot write: %s\n", argv[2], SDL_GetError());
    SDL_FreeSurface(s);
    if (font) TTF_CloseFont(font);
    TTF_Quit();
    SDL_Quit();
    return rc == 0 ? 0 : 1;
}
