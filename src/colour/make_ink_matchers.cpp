// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the C++ source of precomputedInkMatchers(): the nearest-ink tables of the
// built-in palettes for the default distance, for both ink sets, run-length coded.
// Working one out takes some 30 ms, which every start of the tool would pay, so the
// build does it once.
//
//   make_ink_matchers OUTPUT.cpp
#include "ink_dither.h"
#include "ink_matcher.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace {

using colour::InkMatcher;
using colour::InkSet;

struct Table {
    const char *palette; // the function that gives the palette
    const colour::InkPalette &inks;
    InkSet set;
    const char *setName;
};

void writeTable(std::ostream &out, const Table &table, colour::InkDistance distance, int number)
{
    const InkMatcher matcher(table.inks, table.set, distance);
    out << "// " << table.inks.name << ", " << table.setName << "\n";
    out << "constexpr std::uint32_t kRuns" << number << "[] = {";
    int column = 0;
    for (const std::uint32_t run : matcher.runs())
        out << (column++ % 12 == 0 ? "\n    " : " ") << run << "u,";
    out << "\n};\n";
}

} // namespace

// The generator makes these tables, so it has none to start from.
std::span<const colour::PrecomputedInkMatcher> colour::precomputedInkMatchers()
{
    return {};
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_ink_matchers OUTPUT.cpp\n";
        return 2;
    }
    const colour::InkDistance distance = colour::InkDitherSettings{}.distance;
    const Table tables[] = {
        {"measuredInks", colour::measuredInks(), InkSet::All, "InkSet::All"},
        {"measuredInks", colour::measuredInks(), InkSet::BlackAndWhite, "InkSet::BlackAndWhite"},
        {"nominalInks", colour::nominalInks(), InkSet::All, "InkSet::All"},
        {"nominalInks", colour::nominalInks(), InkSet::BlackAndWhite, "InkSet::BlackAndWhite"},
    };
    // Written beside the output and renamed, so a failed run leaves no half a file.
    const std::filesystem::path output = argv[1];
    std::filesystem::path partial = output;
    partial += ".part";
    {
        std::ofstream out(partial);
        out << "// Made by make_ink_matchers; do not edit.\n"
               "#include \"colour/ink_matcher.h\"\n\n"
               "#include <cstdint>\n\n"
               "namespace colour {\n\nnamespace {\n\n";
        int number = 0;
        for (const Table &table : tables)
            writeTable(out, table, distance, number++);
        out << "\n} // namespace\n\n"
               "std::span<const PrecomputedInkMatcher> precomputedInkMatchers()\n{\n"
               "    static const PrecomputedInkMatcher kTables[] = {\n";
        number = 0;
        for (const Table &table : tables)
            out << "        {" << table.palette << "().inks, " << table.setName << ", InkDistance::"
                << (distance == colour::InkDistance::Oklab ? "Oklab" : distance == colour::InkDistance::Cielab ? "Cielab" : "Ciede2000")
                << ", kRuns" << number++ << "},\n";
        out << "    };\n    return kTables;\n}\n\n} // namespace colour\n";
        if (!out.flush()) {
            std::cerr << "make_ink_matchers: cannot write " << partial << "\n";
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, output, error);
    if (error) {
        std::cerr << "make_ink_matchers: cannot rename " << partial << " to " << output << ": " << error.message()
                  << "\n";
        return 1;
    }
    return 0;
}
