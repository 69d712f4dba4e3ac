/*
 * Derives a font's vertical metrics and description from Pango, building a fresh description on
 * each call; nothing is cached, so loops should keep the result.
 */
#include "platform/ui/text/Font.h"

#include "platform/ui/text/PangoSupport.h"

namespace ui {

namespace {

struct Metrics {
    double ascent = 0, descent = 0;
};

Metrics metricsOf(const Font& font) {
    auto desc = pango::describe(font);
    PangoFontMetrics* m = pango_context_get_metrics(pango::threadContext(), desc.get(), nullptr);
    // Pango counts in 1/PANGO_SCALE units, and the context's 72 dpi makes the quotient points.
    Metrics out{pango_font_metrics_get_ascent(m) / double(PANGO_SCALE),
                pango_font_metrics_get_descent(m) / double(PANGO_SCALE)};
    pango_font_metrics_unref(m);
    return out;
}

}  // namespace

Font Font::named(const std::string& name, double size) {
    // Weight comes from the name alone: "Helvetica-Bold" and "Semibold" both match.
    bool bold = name.find("Bold") != std::string::npos || name.find("bold") != std::string::npos ||
                name.find("Heavy") != std::string::npos || name.find("Black") != std::string::npos;
    // Every family draws with the pinned one; the name is kept for callers that compare.
    return Font(name.empty() ? kSystemFamily : name, size, bold);
}

double Font::ascender() const { return metricsOf(*this).ascent; }
// Pango reports descent as a positive distance; the sign is flipped here, while lineHeight adds
// the unflipped value.
double Font::descender() const { return -metricsOf(*this).descent; }
double Font::lineHeight() const {
    auto m = metricsOf(*this);
    return m.ascent + m.descent;
}

std::string Font::pangoDescription() const {
    auto desc = pango::describe(*this);
    char* s = pango_font_description_to_string(desc.get());
    std::string out(s);
    // Pango allocates the string for the caller, so it is freed once copied.
    g_free(s);
    return out;
}

}  // namespace ui
