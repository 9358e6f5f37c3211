// summary.csv: counts as the graph holds them, texts quoted as CSV wants them (in quotes where
// they hold a comma, a quote or a line end, the quotes doubled).
#include "bondpath/report/graph_summary.hpp"

namespace bondpath {

namespace {

std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

std::string summary_csv(const MolecularGraph& g, const Molecule& mol, const std::string& density,
                        const std::vector<std::string>& notes, bool crlf) {
    const char* end = crlf ? "\r\n" : "\n";
    std::size_t nuclei = 0;
    for (const Atom& atom : mol.atoms)
        if (!atom.ghost) ++nuclei;
    std::string joined;
    for (const std::string& note : notes) joined += (joined.empty() ? "" : "; ") + note;
    return std::string(summary_csv_header) + end + std::to_string(nuclei) + "," +
           std::to_string(g.maxima.size()) + "," + std::to_string(g.non_nuclear_maxima()) + "," +
           std::to_string(g.bond_points()) + "," + std::to_string(g.bonds.size()) + "," +
           std::to_string(g.rings.size()) + "," + std::to_string(g.cages.size()) + "," +
           std::to_string(g.poincare_hopf_sum()) + "," + csv_field(density) + "," +
           csv_field(joined) + end;
}

}  // namespace bondpath
