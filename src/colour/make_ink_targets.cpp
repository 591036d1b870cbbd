// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the C++ source of precomputedInkTargets(): the InkTargets lookups of the
// built-in palettes at the default balance, for both ink sets. Building one takes about
// a second, too long for every start of the tool, so the build does it once. Floats are
// written in hexadecimal, so the lookups are bit for bit those built at run time.
//
//   make_ink_targets OUTPUT.cpp
#include "ink_targets.h"
#include "tone_map.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

namespace {

using colour::InkPalette;
using colour::InkSet;
using colour::InkTargets;
using colour::LinearRgb;

struct Table {
    const InkPalette &palette;
    InkSet set;
    const char *setName;
};

std::string hexFloat(float v)
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%af", double(v));
    return text.data();
}

void writeTriple(std::ostream &out, const LinearRgb &c)
{
    out << '{' << hexFloat(c.red) << ", " << hexFloat(c.green) << ", " << hexFloat(c.blue) << '}';
}

void writeTable(std::ostream &out, const Table &table, float balance, int number)
{
    const InkTargets targets(table.palette, table.set, balance);
    out << "// " << table.palette.name << ", " << table.setName << "\n";
    out << "constexpr LinearRgb kNodes" << number << "[] = {\n";
    for (const LinearRgb &node : targets.nodes()) {
        out << "    ";
        writeTriple(out, node);
        out << ",\n";
    }
    out << "};\n";
}

} // namespace

// The generator makes these tables, so it has none to start from.
std::span<const colour::PrecomputedInkTargets> colour::precomputedInkTargets()
{
    return {};
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_ink_targets OUTPUT.cpp\n";
        return 2;
    }
    const float balance = colour::ToneSettings{}.balance;
    const Table tables[] = {
        {colour::measuredInks(), InkSet::All, "InkSet::All"},
        {colour::measuredInks(), InkSet::BlackAndWhite, "InkSet::BlackAndWhite"},
        {colour::nominalInks(), InkSet::All, "InkSet::All"},
        {colour::nominalInks(), InkSet::BlackAndWhite, "InkSet::BlackAndWhite"},
    };
    // Written beside the output and renamed, so a failed run leaves no half a file.
    const std::filesystem::path output = argv[1];
    std::filesystem::path partial = output;
    partial += ".part";
    {
        std::ofstream out(partial);
        out << "// Made by make_ink_targets; do not edit.\n"
               "#include \"colour/ink_targets.h\"\n\n"
               "namespace colour {\n\nnamespace {\n\n";
        int number = 0;
        for (const Table &table : tables)
            writeTable(out, table, balance, number++);
        out << "\n} // namespace\n\n"
               "std::span<const PrecomputedInkTargets> precomputedInkTargets()\n{\n"
               "    static const PrecomputedInkTargets kTables[] = {\n";
        number = 0;
        for (const Table &table : tables) {
            out << "        {{{";
            for (const LinearRgb &ink : table.palette.inks) {
                writeTriple(out, ink);
                out << ", ";
            }
            out << "}}, " << table.setName << ", " << hexFloat(balance) << ", kNodes" << number++ << "},\n";
        }
        out << "    };\n    return kTables;\n}\n\n} // namespace colour\n";
        if (!out.flush()) {
            std::cerr << "make_ink_targets: cannot write " << partial << "\n";
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, output, error);
    if (error) {
        std::cerr << "make_ink_targets: cannot rename " << partial << " to " << output << ": " << error.message()
                  << "\n";
        return 1;
    }
    return 0;
}
