// Writes the manual page of quorvel-cli (roff, section 1) to standard output, from the same
// tables as --help, so that the two never say different things.
#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/Help.h"

namespace {

using namespace quorvel::cli;

// Text safe for roff: backslashes and hyphens escaped, no line starting with a control character.
std::string Roff(std::string_view text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
        lineStart = c == '\n';
    }
    return out;
}

// Paragraphs parted by a blank line become .PP paragraphs.
void Paragraphs(std::string_view text) {
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find("\n\n", pos), text.size());
        std::cout << ".PP\n" << Roff(text.substr(pos, end - pos)) << "\n";
        pos = end + 2;
    }
}

void Options(std::span<const OptionHelp> options) {
    for (const auto& o : options) {
        if (o.value.empty()) {
            std::cout << ".TP\n.B " << Roff(o.name) << "\n";
        } else {
            std::cout << ".TP\n.BI \"" << Roff(o.name) << " \" " << Roff(o.value) << "\n";
        }
        std::cout << Roff(o.text) << "\n";
    }
}

}  // namespace

int main() {
    std::cout << ".TH QUORVEL\\-CLI 1 \"\" \"" << kProgram << " " << Version() << "\" \"User Commands\"\n";
    std::cout << ".SH NAME\n" << kProgram << " \\- " << Roff(Tagline()) << "\n";
    std::cout << ".SH SYNOPSIS\n";
    for (const auto& c : Commands()) std::cout << ".B " << Roff(UsageLine(c)) << "\n.br\n";
    std::cout << ".B " << kProgram << " \\-\\-help\n.br\n.B " << kProgram << " \\-\\-version\n";
    std::cout << ".SH DESCRIPTION\n";
    Paragraphs(ProgramSummary());
    std::cout << ".SH COMMANDS\n";
    for (const auto& c : Commands()) {
        std::cout << ".SS \"" << Roff(c.name) << " " << Roff(c.operands) << "\"\n";
        Paragraphs(c.details);
        Options(c.options);
    }
    std::cout << ".SH OPTIONS\nEvery command also takes these options.\n";
    Options(GeneralOptions());
    std::cout << ".SH \"EXIT STATUS\"\n" << Roff(ExitStatusText()) << "\n";
    std::cout << ".SH \"SEE ALSO\"\n.BR quorvel (1)\n";
    return 0;
}
