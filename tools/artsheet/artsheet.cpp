// wriggle-artsheet: renders Wriggle's SVG art into a contact-sheet PNG.
//
// It rasterises every picture with IMG_LoadSizedSVG_RW, the same call the game
// uses, so what the sheet shows is what the game will draw.
//
//   wriggle-artsheet [--cols N] [--bg checker|sky] [--labels] [--grey] CELL OUT.png INPUT...
//       INPUT is an .svg or .png file or a folder (its .svg files, sorted by name).
//       Each picture is fitted into a CELL x CELL square (CELL may be WxH for
//       other rectangles, such as screenshots), keeping its aspect.
//
//   wriggle-artsheet [--grey] --layout FILE CELL OUT.png
//       Assembles pieces on a grid of CELL-pixel squares, as the game does.
//       FILE holds one command a line ('#' starts a comment):
//         root PATH                 folder that picture paths are relative to
//                                   (itself relative to FILE's folder)
//         grid COLS ROWS            canvas size in cells
//         bg sky|checker|PIC.svg    background (a picture covers the canvas)
//         put COL ROW PIC [ROT] [FLIP] [SCALE]
//                                   ROT: 0, 90, 180 or 270 degrees clockwise;
//                                   FLIP: -, h, v or hv, applied before the
//                                   rotation (as SDL_RenderCopyEx does);
//                                   SCALE: size in cells (default 1), the
//                                   picture centred on the cell's centre.
//                                   COL and ROW may be fractional.
//
//   --grey writes the PNG in grey levels, to check that things are told apart
//   by shape alone. The tool exits non-zero if a picture fails to load.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;

struct Surface {
    SDL_Surface* s = nullptr;
    Surface() = default;
    explicit Surface(SDL_Surface* p) : s(p) {}
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    Surface(Surface&& o) noexcept : s(o.s) { o.s = nullptr; }
    Surface& operator=(Surface&& o) noexcept {
        std::swap(s, o.s);
        return *this;
    }
    ~Surface() {
        if (s) SDL_FreeSurface(s);
    }
    Uint32* row(int y) const {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    }
};

Surface make_surface(int w, int h) {
    return Surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, kFormat));
}

// Renders an SVG so that it fits in w x h (aspect kept); returns an ARGB surface.
Surface load_svg(const std::string& path, int w, int h) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        std::fprintf(stderr, "artsheet: cannot open %s\n", path.c_str());
        return {};
    }
    SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    if (!raw) {
        std::fprintf(stderr, "artsheet: cannot render %s: %s\n", path.c_str(), IMG_GetError());
        return {};
    }
    Surface out(SDL_ConvertSurfaceFormat(raw, kFormat, 0));
    SDL_FreeSurface(raw);
    return out;
}

// Reads a PNG (a screenshot) scaled down or up to fit in w x h (aspect kept), filtered.
Surface load_png(const std::string& path, int w, int h) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) {
        std::fprintf(stderr, "artsheet: cannot read %s: %s\n", path.c_str(), IMG_GetError());
        return {};
    }
    Surface full(SDL_ConvertSurfaceFormat(raw, kFormat, 0));
    SDL_FreeSurface(raw);
    if (!full.s) return {};
    const float fit = std::min(float(w) / float(full.s->w), float(h) / float(full.s->h));
    Surface out = make_surface(std::max(1, int(float(full.s->w) * fit + 0.5f)),
                               std::max(1, int(float(full.s->h) * fit + 0.5f)));
    if (SDL_SoftStretchLinear(full.s, nullptr, out.s, nullptr) != 0) {
        std::fprintf(stderr, "artsheet: cannot scale %s: %s\n", path.c_str(), SDL_GetError());
        return {};
    }
    return out;
}

Surface load_picture(const std::string& path, int w, int h) {
    return fs::path(path).extension() == ".png" ? load_png(path, w, h) : load_svg(path, w, h);
}

// Flip (h, v) then rotate clockwise by quarter turns; square or not.
Surface transform(const Surface& src, int quarter_turns, bool flip_h, bool flip_v) {
    const int w = src.s->w, h = src.s->h;
    const int q = ((quarter_turns % 4) + 4) % 4;
    const int ow = (q % 2) ? h : w, oh = (q % 2) ? w : h;
    Surface out = make_surface(ow, oh);
    for (int y = 0; y < h; ++y) {
        const Uint32* in = src.row(y);
        for (int x = 0; x < w; ++x) {
            int fx = flip_h ? w - 1 - x : x;
            int fy = flip_v ? h - 1 - y : y;
            int tx = fx, ty = fy;
            switch (q) {
                case 1:
                    tx = h - 1 - fy;
                    ty = fx;
                    break;
                case 2:
                    tx = w - 1 - fx;
                    ty = h - 1 - fy;
                    break;
                case 3:
                    tx = fy;
                    ty = w - 1 - fx;
                    break;
                default:
                    break;
            }
            out.row(ty)[tx] = in[x];
        }
    }
    return out;
}

void blit(const Surface& src, Surface& dst, int x, int y) {
    SDL_SetSurfaceBlendMode(src.s, SDL_BLENDMODE_BLEND);
    SDL_Rect r{x, y, src.s->w, src.s->h};
    SDL_BlitSurface(src.s, nullptr, dst.s, &r);
}

Uint32 argb(int r, int g, int b) {
    return 0xFF000000u | (Uint32(r) << 16) | (Uint32(g) << 8) | Uint32(b);
}

void fill_checker(Surface& dst, int square) {
    for (int y = 0; y < dst.s->h; ++y) {
        Uint32* p = dst.row(y);
        for (int x = 0; x < dst.s->w; ++x)
            p[x] = ((x / square + y / square) % 2) ? argb(205, 205, 212) : argb(236, 236, 240);
    }
}

void fill_sky(Surface& dst) {
    // The board sky: #8ED1FC at the top to #CDEBFF at the bottom.
    const int h = std::max(1, dst.s->h - 1);
    for (int y = 0; y < dst.s->h; ++y) {
        const float t = float(y) / float(h);
        const Uint32 c =
            argb(int(0x8E + (0xCD - 0x8E) * t), int(0xD1 + (0xEB - 0xD1) * t), int(0xFC + (0xFF - 0xFC) * t));
        Uint32* p = dst.row(y);
        for (int x = 0; x < dst.s->w; ++x) p[x] = c;
    }
}

// Renders a picture so that it covers the whole canvas (cropped at the centre).
void fill_picture(Surface& dst, const std::string& path) {
    Surface probe = load_svg(path, 64, 64);
    if (!probe.s) return;
    const float aspect = float(probe.s->w) / float(probe.s->h);
    int w = dst.s->w, h = int(float(w) / aspect + 0.5f);
    if (h < dst.s->h) {
        h = dst.s->h;
        w = int(float(h) * aspect + 0.5f);
    }
    Surface pic = load_svg(path, w, h);
    if (!pic.s) return;
    blit(pic, dst, (dst.s->w - pic.s->w) / 2, (dst.s->h - pic.s->h) / 2);
}

// A tiny 3x5 pixel font for the labels under the pictures.
struct Glyph {
    char c;
    const char* bits;  // 5 rows of 3 columns
};
constexpr Glyph kFont[] = {
    {'a', "010101111101101"}, {'b', "110101110101110"}, {'c', "011100100100011"}, {'d', "110101101101110"},
    {'e', "111100110100111"}, {'f', "111100110100100"}, {'g', "011100101101011"}, {'h', "101101111101101"},
    {'i', "111010010010111"}, {'j', "001001001101010"}, {'k', "101101110101101"}, {'l', "100100100100111"},
    {'m', "101111111101101"}, {'n', "110101101101101"}, {'o', "010101101101010"}, {'p', "110101110100100"},
    {'q', "010101101110011"}, {'r', "110101110101101"}, {'s', "011100010001110"}, {'t', "111010010010010"},
    {'u', "101101101101111"}, {'v', "101101101101010"}, {'w', "101101111111101"}, {'x', "101101010101101"},
    {'y', "101101010010010"}, {'z', "111001010100111"}, {'0', "111101101101111"}, {'1', "010110010010111"},
    {'2', "110001010100111"}, {'3', "110001010001110"}, {'4', "101101111001001"}, {'5', "111100110001110"},
    {'6', "011100111101111"}, {'7', "111001010010010"}, {'8', "111101111101111"}, {'9', "111101111001110"},
    {'_', "000000000000111"}, {'-', "000000111000000"}, {'.', "000000000000010"},
};

void draw_text(Surface& dst, int x, int y, int scale, const std::string& text, Uint32 colour) {
    for (char ch : text) {
        const char lower = char(std::tolower(static_cast<unsigned char>(ch)));
        for (const Glyph& g : kFont) {
            if (g.c != lower) continue;
            for (int i = 0; i < 15; ++i) {
                if (g.bits[i] != '1') continue;
                SDL_Rect r{x + (i % 3) * scale, y + (i / 3) * scale, scale, scale};
                SDL_FillRect(dst.s, &r, colour);
            }
        }
        x += 4 * scale;
    }
}

// Replaces every pixel by its luminance (Rec. 601 weights).
void to_grey(Surface& s) {
    for (int y = 0; y < s.s->h; ++y) {
        Uint32* p = s.row(y);
        for (int x = 0; x < s.s->w; ++x) {
            const Uint32 c = p[x];
            const int l =
                (int((c >> 16) & 0xFF) * 299 + int((c >> 8) & 0xFF) * 587 + int(c & 0xFF) * 114) / 1000;
            p[x] = (c & 0xFF000000u) | (Uint32(l) << 16) | (Uint32(l) << 8) | Uint32(l);
        }
    }
}

bool save(Surface& canvas, const std::string& out_path, bool grey) {
    if (grey) to_grey(canvas);
    if (IMG_SavePNG(canvas.s, out_path.c_str()) != 0) {
        std::fprintf(stderr, "artsheet: cannot write %s: %s\n", out_path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: wriggle-artsheet [--cols N] [--bg checker|sky] [--labels] [--grey] CELL[xH] OUT.png "
                 "INPUT...\n"
                 "       wriggle-artsheet [--grey] --layout FILE CELL OUT.png\n");
    return 2;
}

std::vector<std::string> collect(const std::vector<std::string>& inputs) {
    std::vector<std::string> files;
    for (const std::string& in : inputs) {
        if (fs::is_directory(in)) {
            std::vector<std::string> found;
            for (const auto& e : fs::directory_iterator(in))
                if (e.is_regular_file() && e.path().extension() == ".svg") found.push_back(e.path().string());
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(in);
        }
    }
    return files;
}

int sheet(const std::vector<std::string>& files, int cell, int cell_h, int cols, const std::string& bg,
          bool labels, const std::string& out_path, bool grey) {
    if (files.empty()) return usage();
    if (cols <= 0) cols = std::min<int>(int(files.size()), 8);
    const int rows = (int(files.size()) + cols - 1) / cols;
    const int pad = std::max(4, cell / 16);
    const int scale = std::max(1, (cell + 32) / 64);
    const int label_h = labels ? 13 * scale : 0;  // two lines of the 3x5 font
    const int pitch_x = cell + pad, pitch_y = cell_h + pad + label_h;
    Surface canvas = make_surface(cols * pitch_x + pad, rows * pitch_y + pad);
    SDL_FillRect(canvas.s, nullptr, argb(60, 56, 78));
    int failures = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const int x = pad + int(i % cols) * pitch_x, y = pad + int(i / cols) * pitch_y;
        Surface tile = make_surface(cell, cell_h);
        if (bg == "sky")
            fill_sky(tile);
        else
            fill_checker(tile, std::max(4, cell / 8));
        Surface pic = load_picture(files[i], cell, cell_h);
        if (pic.s)
            blit(pic, tile, (cell - pic.s->w) / 2, (cell_h - pic.s->h) / 2);
        else
            ++failures;
        blit(tile, canvas, x, y);
        if (labels) {
            const std::string stem = fs::path(files[i]).stem().string();
            const size_t fit = size_t(std::max(1, (cell + scale) / (4 * scale)));
            draw_text(canvas, x, y + cell_h + scale, scale, stem.substr(0, fit), argb(255, 255, 255));
            if (stem.size() > fit)
                draw_text(canvas, x, y + cell_h + 7 * scale, scale, stem.substr(fit, fit),
                          argb(255, 255, 255));
        }
        std::printf("%3zu  %s\n", i, files[i].c_str());
    }
    if (!save(canvas, out_path, grey)) return 1;
    return failures ? 1 : 0;
}

int layout(const std::string& layout_path, int cell, const std::string& out_path, bool grey) {
    std::ifstream in(layout_path);
    if (!in) {
        std::fprintf(stderr, "artsheet: cannot open %s\n", layout_path.c_str());
        return 1;
    }
    struct Put {
        float col, row, scale;
        int quarter;
        bool h, v;
        std::string pic;
    };
    fs::path root = fs::path(layout_path).parent_path();
    int cols = 4, rows = 4;
    std::string bg = "checker";
    std::vector<Put> puts;
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string cmd;
        if (!(words >> cmd)) continue;
        if (cmd == "root") {
            std::string p;
            words >> p;
            root = fs::path(layout_path).parent_path() / p;
        } else if (cmd == "grid") {
            words >> cols >> rows;
        } else if (cmd == "bg") {
            words >> bg;
            if (bg.ends_with(".svg")) bg = (root / bg).string();
        } else if (cmd == "put") {
            Put p{0, 0, 1, 0, false, false, {}};
            int rot = 0;
            std::string flip = "-";
            words >> p.col >> p.row >> p.pic;
            if (!(words >> rot)) rot = 0;
            if (!(words >> flip)) flip.assign(1, '-');
            if (!(words >> p.scale) || p.scale <= 0) p.scale = 1;
            p.quarter = rot / 90;
            p.h = flip.find('h') != std::string::npos;
            p.v = flip.find('v') != std::string::npos;
            p.pic = (root / p.pic).string();
            puts.push_back(p);
        } else {
            std::fprintf(stderr, "artsheet: %s:%d: unknown command %s\n", layout_path.c_str(), line_no,
                         cmd.c_str());
            return 1;
        }
    }
    Surface canvas = make_surface(cols * cell, rows * cell);
    if (bg == "sky")
        fill_sky(canvas);
    else if (bg == "checker")
        fill_checker(canvas, std::max(4, cell / 4));
    else
        fill_picture(canvas, bg);
    int failures = 0;
    for (const Put& p : puts) {
        const int size = std::max(1, int(float(cell) * p.scale + 0.5f));
        Surface pic = load_svg(p.pic, size, size);
        if (!pic.s) {
            ++failures;
            continue;
        }
        Surface t = transform(pic, p.quarter, p.h, p.v);
        const float cx = (p.col + 0.5f) * float(cell), cy = (p.row + 0.5f) * float(cell);
        blit(t, canvas, int(cx - float(t.s->w) / 2 + 0.5f), int(cy - float(t.s->h) / 2 + 0.5f));
    }
    if (!save(canvas, out_path, grey)) return 1;
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int cols = 0;
    bool labels = false, grey = false;
    std::string bg = "checker", layout_path;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--cols" && i + 1 < args.size())
            cols = std::atoi(args[++i].c_str());
        else if (a == "--bg" && i + 1 < args.size())
            bg = args[++i];
        else if (a == "--layout" && i + 1 < args.size())
            layout_path = args[++i];
        else if (a == "--labels")
            labels = true;
        else if (a == "--grey")
            grey = true;
        else if (a == "-h" || a == "--help")
            return usage();
        else
            positional.push_back(a);
    }
    if (positional.size() < 2) return usage();
    const int cell = std::atoi(positional[0].c_str());
    const auto by = positional[0].find('x');
    const int cell_h = by == std::string::npos ? cell : std::atoi(positional[0].c_str() + by + 1);
    if (cell < 8 || cell > 2048 || cell_h < 8 || cell_h > 2048) return usage();
    if (cell_h != cell && !layout_path.empty()) return usage();
    const std::string out = positional[1];
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "artsheet: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    int rc = 0;
    if (!layout_path.empty()) {
        rc = layout(layout_path, cell, out, grey);
    } else {
        rc = sheet(collect({positional.begin() + 2, positional.end()}), cell, cell_h, cols, bg, labels, out,
                   grey);
    }
    SDL_Quit();
    return rc;
}
