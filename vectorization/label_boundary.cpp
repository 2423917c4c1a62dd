#include "vectorization/label_boundary.h"

#include "bitmap/row_bands.h"
#include "stdutils/parallel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace vectorization {

namespace {

constexpr std::array<int, 5> kernel{1, 2, 3, 2, 1};  // x 1/9 on each axis
constexpr int kernel_total = 81;
/// Pixels of transparent label around the framed labels, so that every window read while
/// sampling (3 pixels on each side of an interior pixel) stays inside the array.
constexpr std::int64_t guard = 3;

/// The labels of the image with its frame (border labels continued for frame_pad pixels, then
/// the transparent margin), held with a guard band of transparent labels around them.
class FramedLabels
{
public:
    explicit FramedLabels(const LabelImage& src)
        : m_width(src.width + 2 * (frame_pad + frame_margin))
        , m_height(src.height + 2 * (frame_pad + frame_margin))
        , m_stride(m_width + 2 * guard)
        , m_labels(static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(m_height + 2 * guard), transparent_label)
    {
        const std::int64_t frame = frame_pad + frame_margin, pad = frame_pad;
        for (std::int64_t y = frame - pad; y < std::int64_t(src.height) + frame + pad; y++) {
            const std::uint32_t sy = static_cast<std::uint32_t>(std::clamp<std::int64_t>(y - frame, 0, src.height - 1));
            const Label* row = src.labels.data() + static_cast<std::size_t>(sy) * src.width;
            Label* out = &m_labels[index(0, y)];
            for (std::int64_t x = frame - pad; x < std::int64_t(src.width) + frame + pad; x++) {
                out[x] = row[std::clamp<std::int64_t>(x - frame, 0, src.width - 1)];
            }
        }
    }
    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }
    /// Any position within `guard` pixels of the framed image.
    Label at(std::int64_t x, std::int64_t y) const { return m_labels[index(x, y)]; }
    const Label* pointer(std::int64_t x, std::int64_t y) const { return &m_labels[index(x, y)]; }
    std::int64_t stride() const { return m_stride; }

private:
    std::size_t index(std::int64_t x, std::int64_t y) const { return static_cast<std::size_t>((y + guard) * m_stride + (x + guard)); }

    std::uint32_t m_width, m_height;
    std::int64_t m_stride;
    std::vector<Label> m_labels;
};

/// The labels present in the 5x5 window around a pixel with their blur weights (out of 81).
struct Window
{
    std::array<Label, 25> labels;
    std::array<int, 25> weights;
    int count = 0;

    void fill(const FramedLabels& lab, std::int64_t x, std::int64_t y)
    {
        count = 0;
        for (int dy = -2; dy <= 2; dy++) {
            const Label* row = lab.pointer(x - 2, y + dy);
            for (int dx = 0; dx < 5; dx++) {
                const Label l = row[dx];
                const int w = kernel[static_cast<std::size_t>(dx)] * kernel[static_cast<std::size_t>(dy + 2)];
                int k = 0;
                while (k < count && labels[static_cast<std::size_t>(k)] != l) { k++; }
                if (k == count) {
                    labels[static_cast<std::size_t>(count)] = l;
                    weights[static_cast<std::size_t>(count++)] = 0;
                }
                weights[static_cast<std::size_t>(k)] += w;
            }
        }
    }
    /// The label of largest weight; on a tie `own` when it is among them, else the lower label.
    Label winner(Label own) const
    {
        int best = 0;
        for (int k = 1; k < count; k++) {
            const auto wk = weights[static_cast<std::size_t>(k)], wb = weights[static_cast<std::size_t>(best)];
            const Label lk = labels[static_cast<std::size_t>(k)], lb = labels[static_cast<std::size_t>(best)];
            if (wk > wb || (wk == wb && lb != own && (lk == own || lk < lb))) { best = k; }
        }
        return labels[static_cast<std::size_t>(best)];
    }
    /// The label of largest weight other than `a`; none (count <= 1) gives `a`.
    Label runner_up(Label a) const
    {
        int best = -1;
        for (int k = 0; k < count; k++) {
            if (labels[static_cast<std::size_t>(k)] == a) { continue; }
            if (best < 0 || weights[static_cast<std::size_t>(k)] > weights[static_cast<std::size_t>(best)]
                || (weights[static_cast<std::size_t>(k)] == weights[static_cast<std::size_t>(best)] && labels[static_cast<std::size_t>(k)] < labels[static_cast<std::size_t>(best)])) {
                best = k;
            }
        }
        return best < 0 ? a : labels[static_cast<std::size_t>(best)];
    }
};

/// Twice phi = f_a - f_b at (x, y), in 81ths: the blur of the indicators of a and b.
int phi81(const FramedLabels& lab, std::int64_t x, std::int64_t y, Label a, Label b)
{
    int sum = 0;
    for (int dy = -2; dy <= 2; dy++) {
        const Label* row = lab.pointer(x - 2, y + dy);
        int h = 0;
        for (int dx = 0; dx < 5; dx++) { h += kernel[static_cast<std::size_t>(dx)] * ((row[dx] == a) - (row[dx] == b)); }
        sum += kernel[static_cast<std::size_t>(dy + 2)] * h;
    }
    return sum;
}

/// Per row of the framed image, whether the 5x5 window around each pixel may hold more than one
/// label: some pixel of the window differs from its right or lower neighbour (a dilation of
/// those pixels, which may also flag a few uniform windows; they are then checked in full).
std::vector<std::uint8_t> mixed_windows(const FramedLabels& lab)
{
    const std::uint32_t W = lab.width(), H = lab.height();
    std::vector<std::uint8_t> edge(static_cast<std::size_t>(W) * H, 0), mixed(edge.size(), 0);
    bitmap::for_row_bands(H, W, [&](std::uint32_t first, std::uint32_t end) {
        for (std::uint32_t y = first; y < end; y++) {
            const Label* row = lab.pointer(0, y);
            const Label* below = lab.pointer(0, std::int64_t(y) + 1);
            std::uint8_t* e = edge.data() + static_cast<std::size_t>(y) * W;
            for (std::uint32_t x = 0; x < W; x++) { e[x] = (row[x] != row[x + 1]) | (row[x] != below[x]); }
        }
    });
    // Horizontal then vertical dilation by 5 (offsets -2..2); the pixels just outside the image
    // have a neighbour inside or are transparent like it: their edges are those of the image.
    std::vector<std::uint8_t> horizontal(edge.size(), 0);
    bitmap::for_row_bands(H, W, [&](std::uint32_t first, std::uint32_t end) {
        for (std::uint32_t y = first; y < end; y++) {
            const std::uint8_t* e = edge.data() + static_cast<std::size_t>(y) * W;
            std::uint8_t* h = horizontal.data() + static_cast<std::size_t>(y) * W;
            for (std::uint32_t x = 0; x < W; x++) {
                std::uint8_t v = 0;
                for (std::int64_t d = -3; d <= 2; d++) {
                    const std::int64_t u = std::int64_t(x) + d;
                    if (u >= 0 && u < std::int64_t(W)) { v |= e[u]; }
                }
                h[x] = v;
            }
        }
    });
    bitmap::for_row_bands(H, W, [&](std::uint32_t first, std::uint32_t end) {
        for (std::uint32_t y = first; y < end; y++) {
            std::uint8_t* m = mixed.data() + static_cast<std::size_t>(y) * W;
            for (std::int64_t d = -3; d <= 2; d++) {
                const std::int64_t v = std::int64_t(y) + d;
                if (v < 0 || v >= std::int64_t(H)) { continue; }
                const std::uint8_t* h = horizontal.data() + static_cast<std::size_t>(v) * W;
                for (std::uint32_t x = 0; x < W; x++) { m[x] |= h[x]; }
            }
        }
    });
    return mixed;
}

}  // namespace

LabelBoundary label_boundary(const LabelImage& labels, const geom::BoundaryPointCloudParams& params, stdutils::StageProgress* progress)
{
    LabelBoundary out;
    const std::int64_t frame = frame_pad + frame_margin;
    auto& smoothed = out.smoothed;
    smoothed.width = labels.width + 2 * static_cast<std::uint32_t>(frame);
    smoothed.height = labels.height + 2 * static_cast<std::uint32_t>(frame);
    const std::uint32_t W = smoothed.width, H = smoothed.height;
    smoothed.coordinates = labels.coordinates;
    smoothed.coordinates.size = {static_cast<double>(W), static_cast<double>(H)};
    smoothed.coordinates.origin.x = std::round(labels.coordinates.origin.x + static_cast<double>(frame));
    smoothed.coordinates.origin.y = std::round(labels.coordinates.origin.y + static_cast<double>(frame));
    smoothed.labels.assign(static_cast<std::size_t>(W) * H, transparent_label);
    if (labels.width == 0 || labels.height == 0) { return out; }
    const FramedLabels lab(labels);
    const std::vector<std::uint8_t> mixed = mixed_windows(lab);
    stdutils::check_cancel(progress);
    stdutils::report_fraction(progress, 0.2f);

    // Smoothed labels: the heaviest label of each 5x5 window.
    bitmap::for_row_bands(H, W, [&](std::uint32_t first, std::uint32_t end) {
        Window win;
        for (std::uint32_t y = first; y < end; y++) {
            if (progress && progress->cancel_requested()) { return; }
            Label* row = smoothed.labels.data() + static_cast<std::size_t>(y) * W;
            const std::uint8_t* m = mixed.data() + static_cast<std::size_t>(y) * W;
            const Label* own = lab.pointer(0, y);
            for (std::uint32_t x = 0; x < W; x++) {
                if (!m[x]) {
                    row[x] = own[x];
                    continue;
                }
                win.fill(lab, x, y);
                row[x] = win.winner(own[x]);
            }
        }
    });
    stdutils::check_cancel(progress);
    stdutils::report_fraction(progress, 0.5f);

    // Candidates: pixels whose window holds another label, moved onto the level 0 of
    // phi = (f_a - f_b) / 2 with the normalised Sobel gradient of phi.
    const double ox = smoothed.coordinates.origin.x, oy = smoothed.coordinates.origin.y, s = smoothed.coordinates.scale;
    const auto outset = static_cast<float>(transparent_outset / s);  // in traced pixels
    const std::uint32_t interior_rows = H - 2;
    std::vector<geom::details::CandidateRows<double>> bands(std::min<std::size_t>(bitmap::row_band_count(H, W), interior_rows));
    std::atomic<std::uint32_t> rows_done{0};
    stdutils::for_index_ranges(interior_rows, bands.size(), [&](std::size_t b, std::size_t first_row, std::size_t end_row) {
        auto& band = bands[b];
        Window win;
        for (std::uint32_t y = 1 + static_cast<std::uint32_t>(first_row); y < 1 + end_row; y++) {
            if (progress && progress->cancel_requested()) { return; }
            const std::uint8_t* m = mixed.data() + static_cast<std::size_t>(y) * W;
            for (std::uint32_t x = 1; x + 1 < W; x++) {
                if (!m[x]) { continue; }
                win.fill(lab, x, y);
                if (win.count < 2) { continue; }
                const Label a = smoothed.labels[static_cast<std::size_t>(y) * W + x];
                const Label other = win.runner_up(a);
                if (other == a) { continue; }
                std::array<float, 9> phi{};  // 3x3, row-major
                for (int dy = -1; dy <= 1; dy++) {
                    for (int dx = -1; dx <= 1; dx++) {
                        phi[static_cast<std::size_t>((dy + 1) * 3 + dx + 1)] =
                            0.5f * static_cast<float>(phi81(lab, std::int64_t(x) + dx, std::int64_t(y) + dy, a, other)) / static_cast<float>(kernel_total);
                    }
                }
                const auto at = [&phi](int dx, int dy) { return phi[static_cast<std::size_t>((dy + 1) * 3 + dx + 1)]; };
                const float gx = 0.25f * 0.5f * (at(1, -1) - at(-1, -1)) + 0.5f * 0.5f * (at(1, 0) - at(-1, 0)) + 0.25f * 0.5f * (at(1, 1) - at(-1, 1));
                const float gy = 0.25f * 0.5f * (at(-1, 1) - at(-1, -1)) + 0.5f * 0.5f * (at(0, 1) - at(0, -1)) + 0.25f * 0.5f * (at(1, 1) - at(1, -1));
                const float mag2 = gx * gx + gy * gy;
                if (mag2 == 0.f) { continue; }
                const float d = at(0, 0);
                const float u = std::abs(d) / std::sqrt(mag2);
                if (!(u <= params.max_distance)) { continue; }
                // Newton step onto phi = 0: x - phi grad / |grad|^2.
                float off_x = -d * gx / mag2;
                float off_y = -d * gy / mag2;
                if (a == transparent_label || other == transparent_label) {
                    // Outwards, towards the transparent side: grad phi points towards a.
                    const float step = (a == transparent_label ? outset : -outset) / std::sqrt(mag2);
                    off_x += step * gx;
                    off_y += step * gy;
                }
                auto& c = band.list.emplace_back();
                c.x = x;
                c.weight = 1.f - std::abs(d);
                c.point = {(static_cast<double>(x) - ox + static_cast<double>(off_x)) * s, (static_cast<double>(y) - oy + static_cast<double>(off_y)) * s};
            }
            band.row_end.push_back(band.list.size());
            stdutils::report_fraction(progress, 0.5f + 0.45f * static_cast<float>(++rows_done) / static_cast<float>(interior_rows));
        }
    });
    stdutils::check_cancel(progress);
    out.cloud = geom::details::thin_candidates(bands, W, static_cast<double>(params.merge_distance) * s, nullptr);
    stdutils::report_fraction(progress, 1.f);
    return out;
}

void label_faces(const geom::PlanarMap::Mesh& mesh, const LabelImage& smoothed, std::vector<Label>& labels)
{
    const auto& co = smoothed.coordinates;
    const double x0 = (-0.5 - co.origin.x) * co.scale, x1 = (smoothed.width - 0.5 - co.origin.x) * co.scale;
    const double y0 = (-0.5 - co.origin.y) * co.scale, y1 = (smoothed.height - 0.5 - co.origin.y) * co.scale;
    const auto to_pixel = [](double v, std::uint32_t size) {
        const double r = std::round(std::min(v, static_cast<double>(size) - 1.0));  // halves away from zero
        return r > 0.0 ? static_cast<std::uint32_t>(r) : 0u;
    };
    const auto& faces = mesh.face_data;
    labels.assign(faces.size(), transparent_label);
    stdutils::for_index_ranges(faces.size(), stdutils::index_range_count(faces.size(), 1u << 14), [&](std::size_t, std::size_t first, std::size_t end) {
        for (std::size_t f = first; f < end; f++) {
            const auto& fd = faces[f];
            const auto& c = fd.circumcenter;
            if (fd.is_degenerate || smoothed.labels.empty()
                || !(c.x >= std::min(x0, x1) && c.x <= std::max(x0, x1) && c.y >= std::min(y0, y1) && c.y <= std::max(y0, y1))) {
                continue;
            }
            labels[f] = smoothed.at(to_pixel(c.x / co.scale + co.origin.x, smoothed.width), to_pixel(c.y / co.scale + co.origin.y, smoothed.height));
        }
    });
}

}  // namespace vectorization
