// SPDX-License-Identifier: MIT
// Makes the desktop's icon files from the game's icon rectangles:
//   brelvane-make-icons DIR
// writes DIR/hicolor/NxN/apps/brelvane-shooter.png for each size the menus
// and docks ask for, drawn by the same offscreen frame and code as the
// window's icon, and DIR/hicolor/scalable/apps/brelvane-shooter.svg, the
// same rectangles as vector shapes, and DIR/brelvane-shooter.ico, the
// Windows executable's icon. `bash tools/make-icons.sh` remakes the
// checked-in files under packaging/icons.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "game/icon.hpp"
#include "platform/hooks/hooks.hpp"
#include "platform/platform.hpp"
#include "replay/capture.hpp"

namespace {

constexpr std::array<int, 4> PNG_SIZES{48, 64, 128, 256};
// The sizes a web app manifest names for the home screen and the splash
// screen (the page's site takes them from packaging/icons/web).
constexpr std::array<int, 2> WEB_SIZES{192, 512};
constexpr const char* ICON_NAME = "brelvane-shooter";
// The sizes Windows asks an .exe for: 16 and 32 in lists and title bars,
// 48 for large icons, 256 for the largest Explorer views.
constexpr std::array<int, 4> ICO_SIZES{16, 32, 48, 256};

std::string hex(platform::Color color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
    return text;
}

std::string svg() {
    const std::string side = std::to_string(game::ICON_UNITS);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + side + "\" height=\"" + side +
           "\" viewBox=\"0 0 " + side + ' ' + side + "\" shape-rendering=\"crispEdges\">\n";
    out += "  <rect width=\"" + side + "\" height=\"" + side + "\" fill=\"#000000\"/>\n";
    for (const game::IconRect& rect : game::ICON_RECTS) {
        out += "  <rect x=\"" + std::to_string(rect.x) + "\" y=\"" + std::to_string(rect.y) +
               "\" width=\"" + std::to_string(rect.w) + "\" height=\"" + std::to_string(rect.h) +
               "\" fill=\"" + hex(rect.color) + "\"/>\n";
    }
    out += "</svg>\n";
    return out;
}

void put_u16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put_u32(std::string& out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

// One picture of an .ico as Windows' own loader reads it everywhere: a
// 32-bit bitmap, rows bottom-up (the height counts the AND mask's rows too),
// then the AND mask, all clear because the alpha channel says what is
// opaque.
std::string ico_bitmap(const platform::Frame& frame) {
    const int size = frame.width();
    const std::vector<std::uint32_t> pixels = platform::surface_pixels(frame);
    const std::size_t mask_row = static_cast<std::size_t>((size + 31) / 32) * 4;
    std::string out;
    put_u32(out, 40);  // BITMAPINFOHEADER
    put_u32(out, static_cast<std::uint32_t>(size));
    put_u32(out, static_cast<std::uint32_t>(2 * size));
    put_u16(out, 1);   // planes
    put_u16(out, 32);  // bits per pixel
    for (int field = 0; field < 6; ++field) put_u32(out, 0);  // BI_RGB, sizes, colours
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            put_u32(out, pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                                static_cast<std::size_t>(x)]);  // 0xAARRGGBB: B, G, R, A
        }
    }
    out.append(mask_row * static_cast<std::size_t>(size), '\0');
    return out;
}

// The .ico: the small sizes as bitmaps, 256 as a PNG, as Windows' own icons
// keep them (a 256-pixel bitmap would be a quarter of a megabyte).
std::string ico() {
    std::vector<std::string> images;
    for (const int size : ICO_SIZES) {
        platform::Frame frame = platform::Frame::offscreen(size, size);
        game::draw_icon(frame);
        images.push_back(size < 256 ? ico_bitmap(frame) : replay::encode_png(frame));
    }
    std::string out;
    put_u16(out, 0);  // ICONDIR
    put_u16(out, 1);  // an icon, not a cursor
    put_u16(out, static_cast<unsigned>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const unsigned side = ICO_SIZES[i] == 256 ? 0 : static_cast<unsigned>(ICO_SIZES[i]);
        out += static_cast<char>(side);  // ICONDIRENTRY: 0 stands for 256
        out += static_cast<char>(side);
        put_u16(out, 0);  // no palette, reserved
        put_u16(out, 1);  // planes
        put_u16(out, 32);
        put_u32(out, static_cast<std::uint32_t>(images[i].size()));
        put_u32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const std::string& image : images) out += image;
    return out;
}

std::filesystem::path apps_dir(const std::filesystem::path& root, const std::string& size) {
    std::filesystem::path dir = root / "hicolor" / size / "apps";
    std::filesystem::create_directories(dir);
    return dir;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    if (!file.flush()) throw platform::Error("cannot write '" + path.string() + "'");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: brelvane-make-icons DIR\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    try {
        const platform::Platform layer(platform::Backend::headless);
        for (const int size : PNG_SIZES) {
            platform::Frame frame = platform::Frame::offscreen(size, size);
            game::draw_icon(frame);
            const std::string dim = std::to_string(size) + 'x' + std::to_string(size);
            const auto path = apps_dir(root, dim) / (std::string(ICON_NAME) + ".png");
            write_file(path, replay::encode_png(frame));
            std::cout << path.string() << '\n';
        }
        std::filesystem::create_directories(root / "web");  // for the page's manifest
        for (const int size : WEB_SIZES) {
            platform::Frame frame = platform::Frame::offscreen(size, size);
            game::draw_icon(frame);
            const auto path = root / "web" / (std::string(ICON_NAME) + "-" + std::to_string(size) + ".png");
            write_file(path, replay::encode_png(frame));
            std::cout << path.string() << '\n';
        }
        const auto path = apps_dir(root, "scalable") / (std::string(ICON_NAME) + ".svg");
        write_file(path, svg());
        std::cout << path.string() << '\n';
        const auto windows = root / (std::string(ICON_NAME) + ".ico");
        write_file(windows, ico());
        std::cout << windows.string() << '\n';
    } catch (const std::exception& failure) {
        std::cerr << "brelvane-make-icons: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
