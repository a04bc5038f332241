// The browser test of a report page, its two halves around the browser
// (scripts/browser-check.sh):
//
//   report_page_check write ROOT            writes the report mod in ROOT
//   report_page_check check DOM SCREENSHOT  checks what the browser made
//
// of the page of that mod's maps. The DOM, as Chromium holds it once the
// page has loaded, must have one card per texture the maps use, an <img>
// of a PNG data: URI in each card with a picture, and the HTML texture
// name as text; the screenshot must show w/quads's four palette colours
// as blocks of its size, and most of w/ramp's 64. Exits 0 when all hold,
// 1 with the reasons on standard error when one does not, 2 when called
// wrongly.
#include <array>
#include <cstdio>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "report_mod.hpp"
#include "temp_dir.hpp"

namespace {

using namespace facetab::testing;

int failures = 0;

void fail(const std::string& what)
{
    std::fprintf(stderr, "report_page_check: %s\n", what.c_str());
    ++failures;
}

std::size_t count(const std::string& text, std::string_view part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

void check_dom(const std::string& dom)
{
    const std::size_t cards = count(dom, "<div class=\"card\"") +
                              count(dom, "<div class=\"card missing\"");
    if (cards != report_mod_textures().size()) {
        fail("the DOM holds " + std::to_string(cards) + " cards for " +
             std::to_string(report_mod_textures().size()) + " textures");
    }
    const std::size_t pictures = count(dom, "<img src=\"data:image/png;base64,");
    if (pictures != report_mod_pictures().size()) {
        fail("the DOM holds " + std::to_string(pictures) + " pictures for " +
             std::to_string(report_mod_pictures().size()) + " textures with one");
    }
    // Each picture inside its texture's card: the card's opening tag, then
    // the <img>. The browser may write < and > in attribute values as they
    // are, so the cards are found by names without them.
    for (const ModPicture& picture : report_mod_pictures()) {
        const std::size_t card = dom.find("data-texture=\"" + picture.texture + "\"");
        const std::size_t img = card == std::string::npos ? card
                                                          : dom.find("<img", card);
        if (img == std::string::npos || img != dom.find('>', card) + 1) {
            fail("no picture opens the card of " + picture.texture);
        }
    }
    if (dom.find("<h3>&lt;script&gt;alert(1)&lt;/script&gt;</h3>") ==
        std::string::npos) {
        fail("the DOM does not show the texture " + std::string(hostile_texture) +
             " as text");
    }
    // No element of a script or of the classname's <img>: what the browser
    // serializes of them inside attribute values follows a quote.
    for (const std::string_view tag : {"<script", "<img src=x"}) {
        for (std::size_t at = dom.find(tag); at != std::string::npos;
             at = dom.find(tag, at + 1)) {
            if (at == 0 || dom[at - 1] != '"') {
                fail("the DOM holds an element " + std::string(tag));
                break;
            }
        }
    }
}

void check_screenshot(const std::string& png)
{
    RgbaPixels shot;
    std::string reason;
    if (!decode_image(png, shot, reason)) {
        fail("the screenshot does not decode: " + reason);
        return;
    }
    std::map<std::array<unsigned char, 4>, int> seen;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            ++seen[shot.at(x, y)];
        }
    }
    // w/quads: each quarter 16 x 16 pixels at its own size, or more if
    // the page were zoomed.
    for (const int index : {40, 90, 160, 220}) {
        const int pixels = seen[mod_palette_colour(index)];
        if (pixels < 16 * 16) {
            fail("palette colour " + std::to_string(index) + " of w/quads covers " +
                 std::to_string(pixels) + " pixels of the screenshot, not 256");
        }
    }
    // w/ramp: a pixel per index, which smoothing at the edges may blend.
    int ramp = 0;
    for (int index = 100; index < 164; ++index) {
        ramp += seen.count(mod_palette_colour(index)) != 0 ? 1 : 0;
    }
    if (ramp < 48) {
        fail("the screenshot shows " + std::to_string(ramp) +
             " of the 64 palette colours of w/ramp");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "write" && argc == 3) {
            write_report_mod(std::filesystem::u8path(argv[2]));
            return 0;
        }
        if (mode == "check" && argc == 4) {
            check_dom(read_file(std::filesystem::u8path(argv[2])));
            check_screenshot(read_file(std::filesystem::u8path(argv[3])));
            return failures == 0 ? 0 : 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "report_page_check: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: report_page_check write ROOT | check DOM SCREENSHOT\n");
    return 2;
}
