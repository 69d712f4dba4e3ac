/*
 * Supplies the Pango context, font descriptions and valid UTF-8 that text measuring relies on.
 * Each thread gets its own font map and context with the same settings, so equal text measures
 * alike on every thread.
 */
#include "platform/ui/text/PangoSupport.h"

namespace ui::pango {

namespace {

struct ThreadPango {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;

    ThreadPango() {
        map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        // The first call returns null where cairo lacks the FreeType backend; the default map then
        // stands in.
        if (!map) map = pango_cairo_font_map_new();
        context = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        // Hinting and metric rounding are off, as is glyph position rounding below, so widths stay
        // fractional and scale with the font size.
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context, 72.0);
        pango_context_set_round_glyph_positions(context, FALSE);
        pango_context_set_language(context, pango_language_from_string("zh-cn"));
        pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
    }
    ~ThreadPango() {
        if (context) g_object_unref(context);
        if (map) g_object_unref(map);
    }
    ThreadPango(const ThreadPango&) = delete;
    ThreadPango& operator=(const ThreadPango&) = delete;
};

}  // namespace

PangoContext* threadContext() {
    // Built on a thread's first call and released when it ends. Callers borrow the pointer: they
    // must not unref it or pass it to another thread.
    thread_local ThreadPango pango;
    return pango.context;
}

Description describe(const Font& font) {
    Description d(pango_font_description_new());
    // Only the pinned family is named: emoji reach the colour-emoji font through the font
    // system's fallback. Naming the emoji family too makes Pango draw digits, "#" and "*"
    // (which have emoji forms) from it.
    pango_font_description_set_family(d.get(), Font::kSystemFamily);
    pango_font_description_set_weight(d.get(), font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d.get(), PANGO_STYLE_NORMAL);
    // Zero, negative or NaN sizes become 1, so Pango gets a positive size. An absolute size
    // bypasses the resolution: 17 becomes 17 * 1024 = 17408 units.
    double size = font.pointSize() > 0 ? font.pointSize() : 1;
    pango_font_description_set_absolute_size(d.get(), size * PANGO_SCALE);
    return d;
}

std::string validUtf8(const std::string& text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
    // Invalid bytes become U+FFFD, three bytes each, so offsets into the result can differ from
    // those in the input.
    gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(fixed);
    g_free(fixed);
    return out;
}

}  // namespace ui::pango
