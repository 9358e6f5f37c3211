// .wfx reader: the tagged text format (<Tag> values </Tag>) of AIM wavefunctions. Read are the
// nuclei, the primitives (centres, AIM types 1..56, exponents), the extra density function
// (EDF) of effective core potentials and the orbitals' occupations and primitive coefficients,
// which carry all normalisation as in .wfn. A periodic file (<Number of Translation Vectors>
// above 0) is refused. Every other section is skipped, whatever its name;
// tags and values may share a line; lines starting with '#' are comments.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "wavefunction/check/printed_rounding.hpp"
#include "wavefunction/formats/read.hpp"
#include "wavefunction/formats/text_cursor.hpp"

namespace wfn::wfx {

namespace {

// Tags and blank-separated values, one at a time, with the line each comes from.
class TagReader {
  public:
    enum class Kind { open, close, value };
    struct Item {
        Kind kind;
        // A view, not a copy. The name and spin sections keep such views after the reader itself
        // is gone, so the file's text has to outlive them.
        std::string_view text;  // tag name as written (without < / >), or the value
    };

    TagReader(std::string_view text, const std::string& name) : in_(text, name) {}

    // Gives the next tag or value, fetching a new line only once the current one is used up, so
    // one line can yield several items. Returns nullopt at the end of the text; each caller
    // decides whether the text may end there.
    std::optional<Item> next() {
        while (true) {
            rest_ = trim(rest_);
            if (!rest_.empty()) break;
            const auto line = in_.next();
            if (!line) return std::nullopt;
            rest_ = trim(*line);
            // '#' is tested only at the start of a freshly fetched line. Further along a line it
            // is read as part of a value.
            if (!rest_.empty() && rest_[0] == '#') rest_ = {};
        }
        // "</Net Charge>" has its '>' at position 12, so the 11 characters "/Net Charge" are
        // taken; the leading '/' makes it a closing tag and is dropped. For "<>" the name is
        // empty, hence the test before tag[0].
        if (rest_[0] == '<') {
            const std::size_t close = rest_.find('>');
            if (close == std::string_view::npos) in_.fail("a tag closed by '>' on the same line");
            std::string_view tag = rest_.substr(1, close - 1);
            rest_.remove_prefix(close + 1);
            const bool closing = !tag.empty() && tag[0] == '/';
            if (closing) tag.remove_prefix(1);
            return Item{closing ? Kind::close : Kind::open, trim(tag)};
        }
        std::size_t end = 0;
        // A value also ends at '<', so "1.5</Net Charge>" gives the value 1.5 and leaves the
        // closing tag for the next call.
        while (end < rest_.size() && rest_[end] != ' ' && rest_[end] != '\t' && rest_[end] != '<')
            ++end;
        const std::string_view value = rest_.substr(0, end);
        rest_.remove_prefix(end);
        return Item{Kind::value, value};
    }

    // Right after next() this is the line of the item just returned, even if that item was the
    // last on its line, because the following line is fetched only by the next call.
    std::size_t line() const { return in_.line_number(); }
    [[noreturn]] void fail(std::string_view what) const { in_.fail(what); }

  private:
    TextCursor in_;
    // What is left of the current line. It starts empty, which makes the first next() fetch a
    // line.
    std::string_view rest_;
};

// Tags match in any letter case and with any run of blanks read as one: writers close
// "<Energy = T + Vne + Vee + Vnn>" with "</Energy  = T + Vne + Vee + Vnn>".
std::string folded(std::string_view tag) {
    std::string out;
    for (char c : lower(tag)) {
        const bool blank = c == ' ' || c == '\t';
        // Drops leading blanks and every blank after the first of a run; since a tab is stored as
        // a space, comparing with ' ' is enough for both.
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    // Runs are already reduced to one blank, so removing a single character clears the end: " Net
    // \t Charge " becomes "net charge".
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool same_tag(std::string_view a, std::string_view b) { return folded(a) == folded(b); }

// The values of a section up to its closing tag; a tag of any other kind inside is an error.
template <typename Parse>
std::size_t read_values(TagReader& r, std::string_view tag, const std::string& what, Parse parse) {
    // The line returned is that of the closing tag. Callers store it in Section::line, where it
    // both places later error messages and marks the section as read.
    const std::string closing = "</" + std::string(tag) + ">";
    while (true) {
        const auto item = r.next();
        if (!item) r.fail(closing);
        // The matching closing tag has to be tested before the kind, since the test below refuses
        // everything that is not a value.
        if (item->kind == TagReader::Kind::close && same_tag(item->text, tag)) return r.line();
        if (item->kind != TagReader::Kind::value) r.fail(what + " or " + closing);
        parse(item->text);
    }
}

template <typename T>
struct Section {
    std::vector<T> values;
    std::size_t line = 0;  // of its closing tag; 0 while not read
};

// One section of numbers, each read by `parse` (parse_real, parse_int); `noun` names them in
// the message of one that does not read.
template <typename T, typename Parse>
void read_parsed(TagReader& r, std::string_view tag, std::string_view noun, Parse parse,
                 Section<T>& s) {
    // The line is set only when a section is complete, so a second section of the same name stops
    // here instead of adding its values to the first one's.
    if (s.line != 0) r.fail("one <" + std::string(tag) + "> section only");
    const std::string what = std::string(noun) + " in <" + std::string(tag) + ">";
    s.line = read_values(r, tag, what, [&](std::string_view t) {
        const auto v = parse(t);
        // Only the first 24 characters are quoted, which keeps the message short when a long run
        // of text stands where a number should.
        if (!v) r.fail(what + " (found '" + std::string(t.substr(0, 24)) + "')");
        s.values.push_back(*v);
    });
}

void read_reals(TagReader& r, std::string_view tag, Section<double>& s) {
    read_parsed(
        r, tag, "numbers", [](std::string_view t) { return parse_real(t); }, s);
}

void read_ints(TagReader& r, std::string_view tag, Section<int>& s) {
    read_parsed(
        r, tag, "integers", [](std::string_view t) { return parse_int(t); }, s);
}

// Keeps the words as views into the file's text, to be used by ghost_symbol and spins_of once
// reading is over.
void read_words(TagReader& r, std::string_view tag, Section<std::string_view>& s) {
    if (s.line != 0) r.fail("one <" + std::string(tag) + "> section only");
    s.line = read_values(r, tag, "words in <" + std::string(tag) + ">",
                         [&](std::string_view t) { s.values.push_back(t); });
}

// Skips a section the density does not need, with whatever it contains.
void skip_section(TagReader& r, std::string_view tag) {
    // Values and other tags inside are passed over, and the first closing tag of the same name
    // ends the section. The items still come from next(), so even here a '<' needs its '>' on the
    // same line.
    while (true) {
        const auto item = r.next();
        if (!item) r.fail("</" + std::string(tag.substr(0, 80)) + ">");
        if (item->kind == TagReader::Kind::close && same_tag(item->text, tag)) return;
    }
}

struct MoBlock {
    std::vector<double> coefficients;
    std::size_t line;                         // of its <MO Number>
    std::vector<std::string_view> printed{};  // the coefficients as the text has them
};

void read_orbital_coefficients(TagReader& r, std::string_view tag, std::vector<MoBlock>& blocks) {
    const std::string closing = "</" + std::string(tag) + ">";
    const auto expect_tag = [&](const std::string& what) {
        const auto item = r.next();
        if (!item) r.fail(what);
        return *item;
    };
    auto item = expect_tag("<MO Number> or " + closing);
    while (true) {
        if (item.kind == TagReader::Kind::close && same_tag(item.text, tag)) return;
        const std::string number_tag = "<MO Number> " + std::to_string(blocks.size() + 1);
        if (item.kind != TagReader::Kind::open || !same_tag(item.text, "MO Number"))
            r.fail(number_tag + " or " + closing);
        MoBlock block{{}, r.line()};
        const auto number = expect_tag(number_tag + " </MO Number>");
        const auto k =
            number.kind == TagReader::Kind::value ? parse_int(number.text) : std::nullopt;
        if (!k || *k != static_cast<int>(blocks.size() + 1)) r.fail(number_tag + " </MO Number>");
        const auto end = expect_tag("</MO Number>");
        if (end.kind != TagReader::Kind::close || !same_tag(end.text, "MO Number"))
            r.fail("</MO Number>");
        const std::string what = "coefficients of orbital " + std::to_string(*k);
        while (true) {
            item = expect_tag(what + " or " + closing);
            if (item.kind != TagReader::Kind::value) break;
            const auto v = parse_real(item.text);
            if (!v)
                r.fail(what + " (numbers, found '" + std::string(item.text.substr(0, 24)) + "')");
            block.coefficients.push_back(*v);
            block.printed.push_back(item.text);
        }
        blocks.push_back(std::move(block));
    }
}

// The one integer of a count section.
int count_of(const std::string& name, const Section<int>& s, std::string_view tag, bool required) {
    if (s.line == 0) {
        if (required) throw FormatError(name + ": expected a <" + std::string(tag) + "> section");
        return 0;
    }
    // The size is tested first, so an empty section is reported and values[0] is not read from it.
    if (s.values.size() != 1 || s.values[0] < (required ? 1 : 0))
        fail_at(name, s.line,
                "one " + std::string(required ? "positive" : "non-negative") + " integer in <" +
                    std::string(tag) + ">");
    return s.values[0];
}

// Checks that a section has exactly `want` values. The functions that follow index the values
// without further tests, so this has to come first. An optional section may be missing, but one
// that is present must still have the right size.
template <typename T>
void need_size(const std::string& name, const Section<T>& s, std::string_view tag, std::size_t want,
               std::string_view count_tag, bool required = true) {
    if (s.line == 0) {
        if (!required) return;
        throw FormatError(name + ": expected a <" + std::string(tag) + "> section");
    }
    if (s.values.size() != want)
        fail_at(name, s.line,
                std::to_string(want) + " values in <" + std::string(tag) + "> (" +
                    std::string(count_tag) + "), found " + std::to_string(s.values.size()));
}

// Builds the primitives for both the basis and the EDF. The result is sized by the exponents and
// the other two lists are read at the same indices, so the caller must have checked all three
// against one count.
std::vector<Primitive> make_primitives(const std::string& name, const Section<int>& centres,
                                       const Section<int>& types, const Section<double>& exponents,
                                       std::size_t nuclei) {
    std::vector<Primitive> out(exponents.values.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int c = centres.values[i];
        // Testing c < 1 first keeps a negative centre from turning into a huge unsigned number in
        // the cast.
        if (c < 1 || static_cast<std::size_t>(c) > nuclei)
            fail_at(name, centres.line,
                    "primitive centres from 1 to " + std::to_string(nuclei) + ", found " +
                        std::to_string(c) + " for primitive " + std::to_string(i + 1));
        // The call also does the work: it fills in the powers of x, y and z for the type, and
        // returns false for a type it does not know.
        if (!aim_type_powers(types.values[i], out[i].powers))
            fail_at(name, types.line,
                    "primitive types from 1 to 56 (s to h), found " +
                        std::to_string(types.values[i]) + " for primitive " +
                        std::to_string(i + 1));
        // Written as a negation so that NaN is refused too: every comparison with NaN is false,
        // and `<= 0.0` would let it through.
        if (!(exponents.values[i] > 0.0))
            fail_at(name, exponents.line,
                    "positive exponents, found one that is not (primitive " +
                        std::to_string(i + 1) + ")");
        // Centres count from 1 in the file and from 0 in the model: centre 1 becomes index 0.
        out[i].center = c - 1;
        out[i].exponent = exponents.values[i];
    }
    return out;
}

// A section's tag (folded to lower case) and where its values go.
template <typename T>
struct TagSection {
    // Compared exactly with a folded tag, so a key must be in lower case with single blanks; one
    // with a capital letter would never match and its section would be skipped.
    std::string_view key;
    Section<T>* section;
};

// Returns null when the tag is not in this table, which sends read_listed_section on to the next
// one.
template <typename T, std::size_t N>
Section<T>* find_section(const TagSection<T> (&table)[N], std::string_view key) {
    for (const TagSection<T>& t : table)
        if (t.key == key) return t.section;
    return nullptr;
}

// --- the steps of the reader ---

// The sections as the file gives them, before any is checked against another.
struct WfxSections {
    std::string title;
    Section<int> nuclei_count, primitive_count, orbital_count, edf_count, translation_count;
    Section<int> atomic_numbers, centres, types, edf_centres, edf_types;
    Section<double> charges, coordinates, exponents, occupations, edf_exponents, edf_coefficients;
    Section<std::string_view> names, spin_words;
    Section<double> net_charge, energy, virial_ratio;
    std::vector<MoBlock> blocks;
    // Needed beside `blocks` because a section without any orbital leaves the vector empty, just
    // as a missing section does.
    bool have_blocks = false;
};

// The sections read as they stand, found by their tag in lower case; false for any other tag.
bool read_listed_section(TagReader& r, std::string_view tag, std::string_view key, WfxSections& s) {
    const TagSection<int> int_sections[] = {
        {"number of nuclei", &s.nuclei_count},
        {"number of primitives", &s.primitive_count},
        {"number of occupied molecular orbitals", &s.orbital_count},
        {"atomic numbers", &s.atomic_numbers},
        {"primitive centers", &s.centres},
        {"primitive types", &s.types},
        {"number of edf primitives", &s.edf_count},
        {"edf primitive centers", &s.edf_centres},
        {"edf primitive types", &s.edf_types},
        {"number of translation vectors", &s.translation_count},
    };
    const TagSection<double> real_sections[] = {
        {"nuclear charges", &s.charges},
        {"nuclear cartesian coordinates", &s.coordinates},
        {"primitive exponents", &s.exponents},
        {"edf primitive exponents", &s.edf_exponents},
        {"edf primitive coefficients", &s.edf_coefficients},
        {"net charge", &s.net_charge},
        {"energy = t + vne + vee + vnn", &s.energy},
        {"virial ratio (-v/t)", &s.virial_ratio},
        {"molecular orbital occupation numbers", &s.occupations},
    };
    const TagSection<std::string_view> word_sections[] = {
        {"nuclear names", &s.names},
        {"molecular orbital spin types", &s.spin_words},
    };
    if (Section<int>* ints = find_section(int_sections, key))
        read_ints(r, tag, *ints);
    else if (Section<double>* reals = find_section(real_sections, key))
        read_reals(r, tag, *reals);
    else if (Section<std::string_view>* words = find_section(word_sections, key))
        read_words(r, tag, *words);
    else
        return false;
    return true;
}

// Every section of the file, in whatever order it has them; the EDF block's own tags enclose
// sections of the list, and any section not listed is skipped.
WfxSections read_sections(std::string_view text, const std::string& name) {
    TagReader r(text, name);
    WfxSections s;
    std::size_t edf_open = 0;  // line of an open EDF block, 0 outside one
    const std::string edf_tag = "Additional Electron Density Function (EDF)";
    while (const auto item = r.next()) {
        // Each section is consumed whole by its reader, closing tag included, so between sections
        // only an opening tag or the end of the EDF block can be right.
        if (item->kind == TagReader::Kind::value)
            r.fail("an opening tag such as <Number of Nuclei>");
        if (item->kind == TagReader::Kind::close) {
            if (edf_open != 0 && same_tag(item->text, edf_tag)) {
                edf_open = 0;
                continue;
            }
            r.fail("an opening tag, found </" + std::string(item->text.substr(0, 60)) + ">");
        }
        const std::string_view tag = item->text;
        const std::string key = folded(tag);
        // The EDF tag only sets a mark and the loop goes on, so the sections inside the block are
        // read like all others.
        if (key == lower(edf_tag)) {
            if (edf_open != 0) r.fail("</" + edf_tag + ">");
            edf_open = r.line();
        } else if (key == "title") {
            std::string title;
            read_values(r, tag, "the title", [&](std::string_view t) {
                // The limit is tested before a word is added, so the title may pass 1000
                // characters by its last word; the words after that are still read, up to the
                // closing tag, but dropped. Line breaks in the title become single blanks.
                if (title.size() > 1000) return;
                if (!title.empty()) title += ' ';
                title.append(t);
            });
            s.title = title;
        } else if (key == "molecular orbital primitive coefficients") {
            if (s.have_blocks) r.fail("one <" + std::string(tag) + "> section only");
            s.have_blocks = true;
            read_orbital_coefficients(r, tag, s.blocks);
        } else if (!read_listed_section(r, tag, key, s)) {
            skip_section(r, tag);
        }
    }
    // The text ended inside an EDF block, which may mean that the file was cut short.
    if (edf_open != 0) r.fail("</" + edf_tag + ">");
    return s;
}

struct Counts {
    std::size_t nuclei, primitives, orbitals;
};

Counts read_counts(const std::string& name, const WfxSections& s) {
    // A periodic wavefunction's orbitals are those of a cell of a lattice, not of a molecule.
    if (const int vectors =
            count_of(name, s.translation_count, "Number of Translation Vectors", false);
        vectors > 0)
        throw FormatError(name + ": a periodic calculation (" + std::to_string(vectors) +
                          " translation vector" + (vectors == 1 ? "" : "s") +
                          "), which this program does not treat: it reads the wavefunctions of "
                          "molecules");
    const int nnuc = count_of(name, s.nuclei_count, "Number of Nuclei", true);
    const int nprim = count_of(name, s.primitive_count, "Number of Primitives", true);
    const int norb = count_of(name, s.orbital_count, "Number of Occupied Molecular Orbitals", true);
    return {static_cast<std::size_t>(nnuc), static_cast<std::size_t>(nprim),
            static_cast<std::size_t>(norb)};
}

// A ghost or dummy atom's symbol: the letters of its name ("Bq7" -> "Bq"), or X.
std::string ghost_symbol(const Section<std::string_view>& names, std::size_t i) {
    // Digits and signs are left out wherever they stand, so "H1A" gives "HA". Index i is valid
    // because nuclei_of has checked the number of names.
    std::string symbol;
    if (names.line != 0)
        for (char c : names.values[i].substr(0, 16))
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) symbol += c;
    return symbol.empty() ? std::string("X") : symbol;
}

std::vector<Nucleus> nuclei_of(const std::string& name, const WfxSections& s, std::size_t n) {
    need_size(name, s.atomic_numbers, "Atomic Numbers", n, "<Number of Nuclei>");
    need_size(name, s.coordinates, "Nuclear Cartesian Coordinates", 3 * n, "three per nucleus");
    need_size(name, s.charges, "Nuclear Charges", n, "<Number of Nuclei>", false);
    need_size(name, s.names, "Nuclear Names", n, "<Number of Nuclei>", false);
    std::vector<Nucleus> nuclei;
    for (std::size_t i = 0; i < n; ++i) {
        Nucleus nuc;
        nuc.atomic_number = s.atomic_numbers.values[i];
        if (nuc.atomic_number < 0 || nuc.atomic_number > 118)
            fail_at(name, s.atomic_numbers.line, "atomic numbers from 0 to 118");
        nuc.symbol = element_symbol(nuc.atomic_number);
        if (nuc.symbol.empty()) nuc.symbol = ghost_symbol(s.names, i);
        // Without a charges section the atomic number serves as the charge. Where the section
        // exists its value wins, since the two may differ, as for an atom with an effective core
        // potential.
        nuc.charge = s.charges.line != 0 ? s.charges.values[i] : nuc.atomic_number;
        // Coordinates are one flat list, three to a nucleus: nucleus i = 1 takes values 3, 4 and
        // 5. The size check against 3 * n above covers the last of them.
        nuc.position = {s.coordinates.values[3 * i], s.coordinates.values[3 * i + 1],
                        s.coordinates.values[3 * i + 2]};
        nuclei.push_back(std::move(nuc));
    }
    return nuclei;
}

std::vector<Primitive> primitives_of(const std::string& name, const WfxSections& s,
                                     const Counts& counts) {
    const std::size_t np = counts.primitives;
    need_size(name, s.centres, "Primitive Centers", np, "<Number of Primitives>");
    need_size(name, s.types, "Primitive Types", np, "<Number of Primitives>");
    need_size(name, s.exponents, "Primitive Exponents", np, "<Number of Primitives>");
    return make_primitives(name, s.centres, s.types, s.exponents, counts.nuclei);
}

// The extra density function of effective core potentials, where the file has one.
void read_edf(const std::string& name, const WfxSections& s, std::size_t nuclei, Wavefunction& w) {
    // Any one of the five sections makes all of them required, so a partly written EDF is refused
    // and not quietly ignored. The enclosing tag alone, with none of them inside, counts as no
    // EDF.
    const bool edf = s.edf_count.line != 0 || s.edf_centres.line != 0 || s.edf_types.line != 0 ||
                     s.edf_exponents.line != 0 || s.edf_coefficients.line != 0;
    if (!edf) return;
    const auto ne =
        static_cast<std::size_t>(count_of(name, s.edf_count, "Number of EDF Primitives", true));
    const std::string_view count_tag = "<Number of EDF Primitives>";
    need_size(name, s.edf_centres, "EDF Primitive Centers", ne, count_tag);
    need_size(name, s.edf_types, "EDF Primitive Types", ne, count_tag);
    need_size(name, s.edf_exponents, "EDF Primitive Exponents", ne, count_tag);
    need_size(name, s.edf_coefficients, "EDF Primitive Coefficients", ne, count_tag);
    // Kept apart from w.basis, so the orbital coefficients do not refer to these primitives. EDF
    // primitive i goes with coefficient i.
    w.edf_primitives = make_primitives(name, s.edf_centres, s.edf_types, s.edf_exponents, nuclei);
    w.edf_coefficients = s.edf_coefficients.values;
}

// An occupation and a block of coefficients for each orbital the count announces.
void check_orbital_counts(const std::string& name, const WfxSections& s, std::size_t no) {
    // Has to run before orbitals_of, which reads the occupations and blocks by orbital index
    // without testing their sizes.
    need_size(name, s.occupations, "Molecular Orbital Occupation Numbers", no,
              "<Number of Occupied Molecular Orbitals>");
    if (!s.have_blocks)
        throw FormatError(name + ": expected a <Molecular Orbital Primitive Coefficients> section");
    if (s.blocks.size() != no)
        throw FormatError(name + ": expected " + std::to_string(no) +
                          " orbitals in <Molecular Orbital Primitive Coefficients> "
                          "(<Number of Occupied Molecular Orbitals>), found " +
                          std::to_string(s.blocks.size()));
}

// "Alpha", "Beta" or "Alpha and Beta", one per orbital, read as words; none when the file
// has no such section.
std::vector<Spin> spins_of(const std::string& name, const Section<std::string_view>& words,
                           std::size_t no) {
    std::vector<Spin> spins;
    for (std::size_t i = 0; i < words.values.size(); ++i) {
        const std::string word = lower(words.values[i]);
        // The bound comes first so that the two words ahead are read only if they exist. "Alpha
        // and Beta Beta" gives `both`, skips to the fourth word and gives `beta`: two orbitals
        // from four words.
        const bool pair = i + 2 < words.values.size() && lower(words.values[i + 1]) == "and" &&
                          lower(words.values[i + 2]) == "beta";
        if (word == "alpha" && pair) {
            spins.push_back(Spin::both);
            i += 2;
        } else if (word == "alpha") {
            spins.push_back(Spin::alpha);
        } else if (word == "beta") {
            spins.push_back(Spin::beta);
        } else {
            fail_at(name, words.line, "'Alpha', 'Beta' or 'Alpha and Beta' for each orbital");
        }
    }
    // A missing section passes with an empty list, which orbitals_of takes to mean both spins for
    // every orbital.
    if (words.line != 0 && spins.size() != no)
        fail_at(name, words.line,
                std::to_string(no) +
                    " spin types (<Number of Occupied Molecular Orbitals>), found " +
                    std::to_string(spins.size()));
    return spins;
}

void read_net_charge(const std::string& name, const Section<double>& net_charge, Wavefunction& w) {
    // Without the section w.net_charge keeps its initial value.
    if (net_charge.line == 0) return;
    if (net_charge.values.size() != 1) fail_at(name, net_charge.line, "one number in <Net Charge>");
    w.net_charge = net_charge.values[0];
}

// The energy and the virial ratio, where the file gives one number for each; a section of any
// other count is not what those words mean, and is left aside.
void read_energy(const WfxSections& s, Wavefunction& w) {
    if (s.energy.values.size() == 1) w.energy = s.energy.values[0];
    if (s.virial_ratio.values.size() == 1) w.virial_ratio = s.virial_ratio.values[0];
}

// The orbitals, each with the rounding of its coefficients as printed over the primitives
// (check/printed_rounding.hpp).
std::vector<Orbital> model_orbitals(const std::string& name, WfxSections& s, const Counts& counts,
                                    const std::vector<Spin>& spins,
                                    const std::vector<Primitive>& primitives) {
    std::vector<double> norms;
    for (const Primitive& p : primitives) norms.push_back(primitive_norm(p));
    FileDecimals decimals;
    std::vector<CoefficientRounding> rounding(counts.orbitals);
    std::vector<Orbital> orbitals;
    for (std::size_t k = 0; k < counts.orbitals; ++k) {
        const double occ = s.occupations.values[k];
        if (!(occ >= -0.01 && occ <= 2.0 + 1e-6))  // natural orbitals may dip just below 0
            fail_at(name, s.occupations.line,
                    "occupations from 0 to 2, found " + std::to_string(occ) + " for orbital " +
                        std::to_string(k + 1));
        if (s.blocks[k].coefficients.size() != counts.primitives)
            fail_at(name, s.blocks[k].line,
                    std::to_string(counts.primitives) + " coefficients for orbital " +
                        std::to_string(k + 1) + " (<Number of Primitives>), found " +
                        std::to_string(s.blocks[k].coefficients.size()));
        for (std::size_t i = 0; i < counts.primitives; ++i)
            rounding[k].add(s.blocks[k].printed[i], norms[i], decimals);
        orbitals.push_back(Orbital{occ, std::move(s.blocks[k].coefficients),
                                   spins.empty() ? Spin::both : spins[k]});
    }
    for (std::size_t k = 0; k < orbitals.size(); ++k)
        orbitals[k].rounding = rounding[k].share(counts.primitives, decimals);
    return orbitals;
}

}  // namespace

}  // namespace wfn::wfx

namespace wfn {

Wavefunction read_wfx(std::string_view text, const std::string& name) {
    using namespace wfx;
    WfxSections s = read_sections(text, name);
    Wavefunction w;
    w.title = s.title;
    const Counts counts = read_counts(name, s);
    w.nuclei = nuclei_of(name, s, counts.nuclei);
    const std::vector<Primitive> primitives = primitives_of(name, s, counts);
    w.basis = primitive_basis(primitives);
    read_edf(name, s, counts.nuclei, w);
    check_orbital_counts(name, s, counts.orbitals);
    const std::vector<Spin> spins = spins_of(name, s.spin_words, counts.orbitals);
    read_net_charge(name, s.net_charge, w);
    read_energy(s, w);
    w.orbitals = model_orbitals(name, s, counts, spins, primitives);
    check_model(w, name);
    return w;
}

}  // namespace wfn
