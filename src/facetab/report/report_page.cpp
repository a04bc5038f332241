/*
 * Builds the report's HTML by appending to one string, section after section: run, maps, classes,
 * textures, findings. The section functions only read the gathered input and share no state beyond
 * the output string, so their order is just the page's order. Small helpers write numbers, cells
 * and attributes; text that comes from maps and files goes through append_html on its way in,
 * while fixed markup is appended as it stands.
 */
#include "facetab/report/report_page.hpp"

#include <array>

#include "facetab/csv/flag_names.hpp"

namespace facetab {

// Works byte by byte and passes everything but the five special characters through, so multi-byte
// UTF-8 sequences stay whole. It must be applied just once to a text: a second pass would turn
// "&lt;" into "&amp;lt;" and show the reference itself.
void append_html(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
}

namespace {

// Goes into the style element unescaped. Numbers are right-aligned by td+td, which also matches
// the wide cell of a map that was not read; td[colspan] is the more specific selector and sets
// that one back to the left.
constexpr std::string_view page_style =
    "body{font:14px/1.4 system-ui,sans-serif;margin:1.5em;color:#222;background:#fafafa}"
    "h1{font-size:1.6em}h2{margin-top:1.6em;border-bottom:1px solid #ccc}"
    "table{border-collapse:collapse}th,td{border:1px solid #ccc;padding:2px 6px}"
    "td+td{text-align:right}td[colspan]{text-align:left}th{background:#eee}"
    ".cards{display:flex;flex-wrap:wrap;gap:10px}"
    ".card{width:200px;border:1px solid #bbb;background:#fff;padding:6px;"
    "overflow-wrap:anywhere}"
    ".card img{display:block;margin:0 auto;width:128px;height:128px;object-fit:contain;"
    "image-rendering:pixelated;background:#ddd}"
    ".card .none{height:64px;display:flex;align-items:center;justify-content:center;"
    "background:#eee;color:#666}"
    ".card.missing{border-color:#c00}.card.missing .none{background:#fdd;color:#900}"
    ".card h3{font-size:1em;margin:4px 0}.card p{margin:2px 0;font-size:.9em}"
    "ul.findings{list-style:none;padding-left:0}ul.findings li{margin:1px 0}"
    "code{background:#eee}";

void append_number(std::string& out, std::uint64_t number)
{
    out += std::to_string(number);
}

// A number's cell; the style puts every cell but a row's first to the
// right.
void cell(std::string& out, std::uint64_t number)
{
    out += "<td>";
    append_number(out, number);
    out += "</td>";
}

void text_cell(std::string& out, std::string_view text)
{
    out += "<td>";
    append_html(out, text);
    out += "</td>";
}

// An attribute, with a space before it, its value quoted and escaped.
void attribute(std::string& out, std::string_view name, std::string_view value)
{
    out += ' ';
    out += name;
    out += "=\"";
    append_html(out, value);
    out += '"';
}

// The same, its value unquoted where HTML takes it so: for the findings,
// of which a page may hold many thousands, so that it stays small.
void bare_attribute(std::string& out, std::string_view name, std::string_view value)
{
    const bool bare = !value.empty() && value.find_first_of(" \t\n\f\r\"'=<>`&") ==
                                            std::string_view::npos;
    if (!bare) {
        attribute(out, name, value);
        return;
    }
    out += ' ';
    out += name;
    out += '=';
    out += value;
}

void run_section(std::string& out, const ReportInput& input)
{
    std::uint64_t entities = 0;
    std::uint64_t brushes = 0;
    std::uint64_t faces = 0;
    std::uint64_t findings = 0;
    std::uint64_t unread = 0;
    // A map that was not read has an empty summary and no findings, so it adds nothing to these
    // sums, though it still counts among the maps.
    for (const ReportMap& map : input.maps) {
        entities += map.summary.entities;
        brushes += map.summary.world_brushes + map.summary.other_brushes;
        faces += map.summary.faces;
        findings += map.finding_count();
        unread += map.read ? 0U : 1U;
    }
    std::uint64_t missing = 0;
    for (const ReportTexture& texture : input.textures) {
        // Counts each texture of the run once, so one that two maps lack adds 1 here but 1 to each
        // of the two rows in the maps table. A texture for which there was no source to search is
        // not counted as missing.
        missing += texture.searched && !texture.found ? 1U : 0U;
    }
    out += "<section id=\"run\"><h2>The run</h2><p>";
    append_html(out, input.version);
    out += ", ";
    append_number(out, input.maps.size());
    out += input.maps.size() == 1 ? " map" : " maps";
    if (unread != 0) {
        out += " (";
        append_number(out, unread);
        out += " not read)";
    }
    out += ".</p><h3>Texture sources</h3>";
    if (input.sources.empty()) {
        out +=
            "<p>None: no map lies in a maps folder and no --textures was "
            "given.</p>";
    } else {
        out += "<ol>";
        for (const ReportSource& source : input.sources) {
            // Each set of sources is one numbered item holding its own list: folders, then paks,
            // then the palette.
            out += "<li><ul>";
            for (const std::string& dir : source.directories) {
                out += "<li>folder <code>";
                append_html(out, dir);
                out += "</code></li>";
            }
            for (const std::string& pak : source.paks) {
                out += "<li>pak <code>";
                append_html(out, pak);
                out += "</code></li>";
            }
            out += "<li>palette: ";
            // An empty palette means that none was found. A palette that was found but could not
            // be used still shows its place, with the reason after it.
            if (source.palette.empty()) {
                out += "pics/colormap.pcx was not found";
            } else {
                out += "<code>";
                append_html(out, source.palette);
                out += "</code>";
                if (!source.palette_problem.empty()) {
                    out += " (not used: ";
                    append_html(out, source.palette_problem);
                    out += ')';
                }
            }
            out += "</li></ul></li>";
        }
        out += "</ol>";
    }
    out +=
        "<h3>Totals</h3><table><tr><th>maps</th><th>entities</th><th>brushes</th>"
        "<th>faces</th><th>textures</th><th>textures not found</th>"
        "<th>findings</th></tr><tr>";
    cell(out, input.maps.size());
    cell(out, entities);
    cell(out, brushes);
    cell(out, faces);
    cell(out, input.textures.size());
    cell(out, missing);
    cell(out, findings);
    out += "</tr></table></section>";
}

void maps_section(std::string& out, const ReportInput& input)
{
    out +=
        "<section id=\"maps\"><h2>Maps</h2><table><thead><tr><th>map</th>"
        "<th>entities</th><th>with brushes</th><th>point entities</th>"
        "<th>brushes in worldspawn</th><th>brushes in other entities</th>"
        "<th>faces</th><th>textures used</th><th>textures not found</th>"
        "<th>findings</th></tr></thead><tbody>";
    for (const ReportMap& map : input.maps) {
        const MapSummary& summary = map.summary;
        out += "<tr";
        attribute(out, "data-map", map.name);
        attribute(out, "data-faces", std::to_string(summary.faces));
        attribute(out, "data-brushes",
                  std::to_string(summary.world_brushes + summary.other_brushes));
        attribute(out, "data-entities", std::to_string(summary.entities));
        out += '>';
        text_cell(out, map.name);
        // The nine columns spanned are all those after the map's name, so a column added to the
        // table must be added here too. The row's data attributes are written all the same, with
        // zero counts.
        if (!map.read) {
            out += "<td colspan=\"9\">not read: ";
            append_html(out, map.error);
            out += "</td></tr>";
            continue;
        }
        cell(out, summary.entities);
        cell(out, summary.entities_with_brushes);
        cell(out, summary.point_entities());
        cell(out, summary.world_brushes);
        cell(out, summary.other_brushes);
        cell(out, summary.faces);
        cell(out, summary.textures.size());
        cell(out, summary.missing_textures());
        cell(out, map.finding_count());
        out += "</tr>";
    }
    out += "</tbody></table></section>";
}

void classes_section(std::string& out, const ReportInput& input)
{
    out +=
        "<section id=\"classes\"><h2>Entity classes</h2><table><thead><tr>"
        "<th>class</th><th>entities</th><th>with brushes</th><th>maps</th></tr>"
        "</thead><tbody>";
    // The classes arrive sorted by name and are written in that order.
    for (const ReportClass& entry : input.classes) {
        out += "<tr";
        attribute(out, "data-class", entry.classname);
        out += '>';
        text_cell(out, entry.classname);
        cell(out, entry.entities);
        cell(out, entry.with_brushes);
        cell(out, entry.maps);
        out += "</tr>";
    }
    out += "</tbody></table></section>";
}

// One texture's card has three states: found, searched for but not found, and without any source
// to search. The last two share the "missing" style and data-found="0"; only the wording tells
// them apart.
void card(std::string& out, const ReportTexture& texture)
{
    out += texture.found ? "<div class=\"card\"" : "<div class=\"card missing\"";
    attribute(out, "data-texture", texture.name);
    attribute(out, "data-faces", std::to_string(texture.faces));
    attribute(out, "data-maps", std::to_string(texture.maps));
    attribute(out, "data-found", texture.found ? "1" : "0");
    out += '>';
    // Whether a picture exists decides this part, not whether the texture was found: a texture can
    // be found and still have no preview, and then gets the grey box.
    if (!texture.picture.empty()) {
        out += "<img src=\"";
        out += texture.picture;  // base64: nothing to escape
        out += '"';
        attribute(out, "alt", texture.name);
        out += '>';
    } else {
        out += "<div class=\"none\">";
        out += texture.found      ? "no preview"
               : texture.searched ? "not found"
                                  : "no source";
        out += "</div>";
    }
    out += "<h3>";
    append_html(out, texture.name);
    out += "</h3><p>";
    if (texture.found) {
        append_html(out, texture.location);
    } else if (texture.searched) {
        out += "not found";
    } else {
        out += "no texture source";
    }
    out += "</p>";
    // The flag names and the value mean something only when defaults were stored with the texture.
    // A found texture without them is marked as an image only, rather than shown with zeros that
    // look like real flags.
    if (texture.found && texture.stored) {
        std::string surface;
        std::string contents;
        surface_flag_names(texture.surface, surface);
        content_flag_names(texture.contents, contents);
        out += "<p>surface ";
        append_html(out, surface);
        out += ", contents ";
        append_html(out, contents);
        out += ", value ";
        out += std::to_string(texture.value);
        out += "</p>";
    } else if (texture.found) {
        out += "<p>image only</p>";
    }
    // The note is shown only beside a picture, where it says what the picture lacks. Without a
    // picture the box above already says that there is no preview.
    if (!texture.picture_note.empty() && !texture.picture.empty()) {
        out += "<p>";
        append_html(out, texture.picture_note);
        out += "</p>";
    }
    out += "<p>";
    append_number(out, texture.faces);
    out += texture.faces == 1 ? " face in " : " faces in ";
    append_number(out, texture.maps);
    out += texture.maps == 1 ? " map" : " maps";
    // Left out when no face differs, so the common card stays short. With 3 of 40 faces differing,
    // the line reads "40 faces in 2 maps; 3 differ from the defaults".
    if (texture.differing != 0) {
        out += "; ";
        append_number(out, texture.differing);
        out += texture.differing == 1 ? " differs" : " differ";
        out += " from the defaults";
    }
    out += "</p></div>";
}

void textures_section(std::string& out, const ReportInput& input)
{
    out += "<section id=\"textures\"><h2>Textures</h2><div class=\"cards\">";
    for (const ReportTexture& texture : input.textures) {
        card(out, texture);
    }
    out += "</div></section>";
}

void findings_section(std::string& out, const ReportInput& input)
{
    out += "<section id=\"findings\"><h2>Findings</h2>";
    bool any = false;
    for (const ReportMap& map : input.maps) {
        // Skipping on the shown findings loses no counts: the first findings of every rule are
        // kept, so a map with any finding has at least one here.
        if (map.findings.empty()) {
            continue;
        }
        any = true;
        out += "<h3>";
        append_html(out, map.name);
        out += "</h3><ul class=\"findings\">";
        std::string place;
        for (const Finding& finding : map.findings) {
            // One string serves both the attribute and the visible text, and is reused from
            // finding to finding.
            place = std::to_string(finding.line);
            out += "<li";
            bare_attribute(out, "data-rule", rule_name(finding.rule));
            bare_attribute(out, "data-map", map.name);
            bare_attribute(out, "data-line", place);
            // "MAP:LINE RULE: MESSAGE"; the end tag is left out, as HTML
            // allows, for a page of many findings.
            out += '>';
            append_html(out, map.name);
            out += ':';
            out += place;
            out += ' ';
            out += rule_name(finding.rule);
            out += ": ";
            append_html(out, finding.message);
        }
        // The stored findings stop at findings_shown_per_rule for each rule, but the counts do
        // not. With 250 findings of one rule, 200 are listed above and this adds "and 50 more".
        // The test for a count within the limit also keeps the unsigned subtraction below from
        // wrapping round.
        for (const Rule rule : summary_order) {
            const std::uint64_t count =
                map.findings_by_rule[static_cast<std::size_t>(rule)];
            if (count <= findings_shown_per_rule) {
                continue;
            }
            const std::uint64_t more = count - findings_shown_per_rule;
            out += "<li>and ";
            append_number(out, more);
            out += " more ";
            out += rule_name(rule);
            out += more == 1 ? " finding" : " findings";
            out += " in this map; facetab check lists them all";
        }
        out += "</ul>";
    }
    if (!any) {
        out += "<p>None.</p>";
    }
    out += "</section>";
}

}  // namespace

std::string report_page(const ReportInput& input)
{
    std::string out;
    // The policy's two exceptions are both needed: img-src data: lets the cards show pictures
    // embedded as data URIs, and 'unsafe-inline' lets the style element apply. A picture given as
    // a file or a web address would be blocked.
    out +=
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
        "'none'; img-src data:; style-src 'unsafe-inline'\">"
        "<meta name=\"viewport\" content=\"width=device-width\">"
        "<title>facetab report</title><style>";
    // The style must stay raw text, since character references are not decoded inside a style
    // element.
    out += page_style;
    out += "</style></head><body><h1>facetab report</h1>";
    run_section(out, input);
    maps_section(out, input);
    classes_section(out, input);
    textures_section(out, input);
    findings_section(out, input);
    out += "</body></html>\n";
    return out;
}

}  // namespace facetab
