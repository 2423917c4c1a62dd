/*
 * Builds and fills the rows of the information overlay. build_extra_info_array makes the eight
 * rows once, with localized labels, units, decimals and a placeholder value. update_extra_info
 * then overwrites each row's value and enabled flag every frame, using the row enum's value as the
 * array index. operator<< and to_string turn a row's value and unit into text, and zoom_percent is
 * the conversion the zoom row uses.
 */
#include "ui/overlay_rows.h"

#include "gui/static_string.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace ui {

std::ostream& operator<<(std::ostream& out, const ExtraInfo& info)
{
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, float>)
            {
                // Save the stream's flags and precision so that the fixed notation and decimals
                // set for this float do not carry over to later output on the same stream.
                const auto flags = out.flags();
                const auto precision = out.precision();
                out << std::fixed << std::setprecision(info.precision) << v;
                out.flags(flags);
                out.precision(precision);
            }
            else if constexpr (std::is_same_v<T, bool>) { out << (v ? "true" : "false"); }
            else { out << v; }
        },
        info.value);
    // The unit follows every kind of value; for example, a float 12.34 with precision 1 and unit "
    // px" is written as "12.3 px".
    return out << info.unit;
}

std::string to_string(const ExtraInfo& info)
{
    std::ostringstream out;
    out << info;
    return out.str();
}

ExtraInfoArray build_extra_info_array(const std::string& separator)
{
    using localize::StaticString;
    // Each row starts disabled (ExtraInfo's default). The placeholder picks the variant's first
    // alternative; the zoom row holds an int after the first update_extra_info, so it is printed
    // with no decimals.
    const auto row = [&](const StaticString& label, std::variant<int, float, bool, std::string> value, const char* unit, int precision) {
        ExtraInfo info;
        info.label = label.str() + separator;
        info.value = std::move(value);
        info.unit = unit;
        info.precision = precision;
        return info;
    };
    // The rows must stay in the order of ExtraInfoRow's values, because update_extra_info indexes
    // the array by them.
    return {
        row(StaticString("extra-info-overlay-image-size", "Image size"), std::string(), "", 0),
        row(StaticString("extra-info-overlay-zoom-value", "Zoom"), 0.f, "%", 0),
        row(StaticString("extra-info-overlay-resolution-length", "Resolution length"), 0.f, " px", 1),
        row(StaticString("extra-info-overlay-contour-groups", "Contour groups"), 0, "", 0),
        row(StaticString("extra-info-overlay-contour-paths", "Contours"), 0, "", 0),
        row(StaticString("extra-info-overlay-contour-nodes", "Nodes"), 0, "", 0),
        row(StaticString("extra-info-overlay-colors", "Colours"), 0, "", 0),
        row(StaticString("extra-info-overlay-arcs", "Arcs"), 0, "", 0),
    };
}

int zoom_percent(double zoom_factor) noexcept
{
    // std::round rounds half away from zero; clamp before converting so that huge factors fit.
    const double percent = std::round(zoom_factor * 100.0);
    // Clamping keeps the result in 1..99999. A factor of 0.004 rounds to 0 and shows 1; a factor
    // of 2e6 gives 2e8 and shows 99999, which also keeps the conversion to int in range.
    return static_cast<int>(std::clamp(percent, 1.0, 99999.0));
}

void update_extra_info(ExtraInfoArray& rows, const OverlayFacts& facts)
{
    const auto row = [&rows](ExtraInfoRow r) -> ExtraInfo& { return rows[static_cast<std::size_t>(r)]; };
    row(ExtraInfoRow::ImageSize).value = std::to_string(facts.image_width) + " x " + std::to_string(facts.image_height);
    row(ExtraInfoRow::ZoomValue).value = zoom_percent(facts.zoom_factor);
    row(ExtraInfoRow::ResolutionLength).value = static_cast<float>(facts.resolution_length);
    row(ExtraInfoRow::ContourGroups).value = facts.contour_groups;
    row(ExtraInfoRow::ContourPaths).value = facts.contour_paths;
    row(ExtraInfoRow::ContourNodes).value = facts.contour_nodes;
    row(ExtraInfoRow::Colors).value = facts.colors;
    row(ExtraInfoRow::Arcs).value = facts.arcs;
    // Image size and zoom follow the view flag alone.
    for (const ExtraInfoRow r : {ExtraInfoRow::ImageSize, ExtraInfoRow::ZoomValue}) { row(r).enabled = facts.show_view_info; }
    row(ExtraInfoRow::ResolutionLength).enabled = false;
    // Groups and contours show only when a single colour is traced; colours and arcs show only
    // when every colour is traced; nodes show in both modes.
    for (const ExtraInfoRow r : {ExtraInfoRow::ContourGroups, ExtraInfoRow::ContourPaths})
    {
        row(r).enabled = facts.show_vectorization_info && !facts.all_colors;
    }
    for (const ExtraInfoRow r : {ExtraInfoRow::Colors, ExtraInfoRow::Arcs}) { row(r).enabled = facts.show_vectorization_info && facts.all_colors; }
    row(ExtraInfoRow::ContourNodes).enabled = facts.show_vectorization_info;
}

}  // namespace ui
