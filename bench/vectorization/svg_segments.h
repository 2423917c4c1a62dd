/*
 * Counts SVG path segments by scanning every ` d="` attribute, splitting its text into command
 * letters and numbers, and dividing each command's count of numbers by the number of arguments one
 * segment of that command takes. A moveto with more than one coordinate pair adds its extra pairs
 * as implicit line segments; commands such as Z add nothing. Numbers are read with strtod, and any
 * other character is skipped.
 */
#pragma once
// The number of path segments of an SVG document, as the bench helpers count them.

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <string>

namespace bench {

/// Path segments of every d attribute: curves and lines, implicit repetitions included.
inline std::size_t count_segments(const std::string& svg)
{
    std::size_t total = 0;
    // The leading space keeps attributes like `id="` from matching, and the next search starts one
    // past the match so the loop always advances.
    for (std::size_t pos = svg.find(" d=\""); pos != std::string::npos; pos = svg.find(" d=\"", pos + 1)) {
        // If no closing quote follows, end is npos and substr takes the rest of the text.
        const std::size_t end = svg.find('"', pos + 4);
        const std::string d = svg.substr(pos + 4, end - pos - 4);
        char cmd = 0;
        std::size_t numbers = 0;
        const auto flush = [&] {
            const char c = char(std::toupper(static_cast<unsigned char>(cmd)));
            // Arguments per segment of each command. For example, C with 12 numbers gives 2
            // segments, and a leftover remainder is dropped by the integer division.
            const std::size_t per = c == 'C' ? 6 : (c == 'S' || c == 'Q') ? 4 : (c == 'L' || c == 'T') ? 2 : (c == 'H' || c == 'V') ? 1 : c == 'A' ? 7 : 0;
            if (per) { total += numbers / per; }
            // The first pair of a moveto only moves; the rest are implicit lines, so "M 0 0 10 10
            // 20 20" has 6 numbers and adds (6 - 2) / 2 = 2 segments.
            if (c == 'M' && numbers > 2) { total += (numbers - 2) / 2; }
            numbers = 0;
        };
        for (std::size_t i = 0; i < d.size();) {
            const char ch = d[i];
            // e and E are exponent markers, so they are never taken as commands.
            if (std::isalpha(static_cast<unsigned char>(ch)) && ch != 'e' && ch != 'E') {
                flush();
                cmd = ch;
                i++;
            } else if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '-' || ch == '+' || ch == '.') {
                char* stop = nullptr;
                std::strtod(d.c_str() + i, &stop);
                const std::size_t len = std::size_t(stop - (d.c_str() + i));
                // When strtod reads nothing, as with a lone "-", the scan still steps one
                // character so it cannot stall, and the token still counts as a number.
                i += len ? len : 1;
                numbers++;
            } else {
                i++;
            }
        }
        // The last command in the attribute has no letter after it, so it is counted here.
        flush();
    }
    return total;
}

}  // namespace bench
