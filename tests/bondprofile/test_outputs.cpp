// The output files: data files, coordinates file, graph file, and the
// plotter's registry lookup and start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/out_file.hpp"
#include "model/data.hpp"
#include "output/coords.hpp"
#include "output/data_files.hpp"
#include "output/dplot.hpp"
#include "output/plotter.hpp"
#include "tests/test_platform.hpp"

using namespace bondprofile;

namespace {

// Splits text at every occurrence of end, which may be longer than one character, as in CR LF. Two
// ends in a row give an empty line, an empty text gives no lines, and a last line without its end
// is reported as a failure and left out of the result.
std::vector<std::string> lines_of(const std::string& text, const std::string& end = "\n") {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t stop = text.find(end, start);
        EXPECT_NE(stop, std::string::npos) << "unterminated last line";
        // The expectation above only records a failure and goes on, so the loop has to be left
        // here. Otherwise start would become npos plus the length of end, which for a
        // one-character end wraps to 0 and splits the text again without end.
        if (stop == std::string::npos) break;
        lines.push_back(text.substr(start, stop - start));
        start = stop + end.size();
    }
    return lines;
}

// A profile of the given points (distance, ellipticity, phi), in reading order.
struct P {
    // Single precision, unlike the other two values: 0.1f has to come out as 0.1 in the files, not
    // as the longer digits of its widened double.
    float dist;
    double ellip, phi;
};

// Builds a Data with one atom and the bond C(1) to O(2). It resets test_platform first, so a test
// that needs its own line end or registry entries must set them after this call, and a second call
// within a test discards them along with the recorded starts.
Data profile(const std::vector<P>& points, Reverse reverse = REVERSE_OFF) {
    test_platform.reset();
    Data d;
    // At least one point is allocated even for an empty profile; NPOINT still says 0.
    EXPECT_TRUE(d.allocate(std::max<std::size_t>(points.size(), 1), 1));
    d.NATOM = 1;
    d.NPOINT = static_cast<int>(points.size());
    for (int n = 1; n <= d.NPOINT; ++n) {
        const P& p = points[n - 1];
        d.ptdist(n) = p.dist;
        d.ellip(n) = p.ellip;
        d.phi(n) = p.phi;
        // The values from here on follow from the reading number n alone, so a row in any file
        // tells which point it came from: point 1 has rho 0.25 and lapl -1.5, point 2 has 0.5 and
        // -3.
        d.rho(n) = 0.25 * n;
        d.lapl(n) = -1.5 * n;
        d.eigval(1, n) = -3.0 * n;
        d.eigval(2, n) = -2.0 * n;
        d.eigval(3, n) = 3.5 * n;
    }
    // The order by ascending distance (equal keys kept in reading order).
    std::vector<int> order(points.size());
    // ptorder holds reading numbers counted from 1, while points is indexed from 0; hence the
    // shifts by one here and in the comparison.
    for (int n = 1; n <= d.NPOINT; ++n) order[n - 1] = n;
    // The sort must be stable: -0.0f and 0.0f compare equal, so the two bcp entries of a profile
    // keep their reading order only through this.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return points[a - 1].dist < points[b - 1].dist; });
    for (int j = 1; j <= d.NPOINT; ++j) d.ptorder(j) = order[j - 1];
    d.REVERSE = reverse;
    set_name(d.BNAME[0], "C(1)");
    set_name(d.BNAME[1], "O(2)");
    return d;
}

// What a run's entry point would send when action ends the run.
RunResult ended_by(const std::function<void()>& action) {
    // The Data that run_until_ended hands over is not used; the action works on what it captured
    // itself. The result carries the exit status and the lines sent, with PROG_FINISH as the last
    // one when the run was ended.
    return run_until_ended([&](Data&) { action(); });
}

// The point with the smallest distance gets no row, and the first line counts the rows that
// follow. Here the ascending order is -0.25, 0.5, so the files hold a count of 1 and the row of
// 0.5, which is reading number 1 and therefore has rho 0.25 and lapl -1.5.
TEST(DataFiles, LayoutForTwoOneAndNoPoints) {
    ScratchDir dir;
    write_data_files(profile({{0.5f, 0.125, 30}, {-0.25f, 0.0625, 45}}));
    EXPECT_EQ(dir.read("dplot_el.dat"), "1\n0.5 0.125\n");
    EXPECT_EQ(dir.read("dplot_rho.dat"), "1\n0.5 0.25\n");
    EXPECT_EQ(dir.read("dplot_lap.dat"), "1\n0.5 -1.5\n");
    EXPECT_EQ(dir.read("dplot_phi.dat"), "1\n0.5 30\n");
    EXPECT_EQ(dir.read("dplot_l1.dat"), "1\n0.5 -3\n");
    EXPECT_EQ(dir.read("dplot_l2.dat"), "1\n0.5 -2\n");
    EXPECT_EQ(dir.read("dplot_l3.dat"), "1\n0.5 3.5\n");

    // A single point is itself the one left out, so one point and no point give the same file: the
    // count 0 and no rows.
    for (int points : {1, 0}) {
        write_data_files(profile(std::vector<P>(points, P{0.1f, 0.2, 0.3})));
        for (const DataFile& file : DATA_FILES) EXPECT_EQ(dir.read(file.name), "0\n") << points;
    }
}

// The row of -0.3 is left out as the smallest. The two points at 0.1 differ only in ellipticity,
// so 0.2 before 0.3 shows that ties stay in reading order, and one third needs 16 digits to read
// back as the same double.
TEST(DataFiles, ShortestTextReadsBackAndEqualDistancesKeepTheirOrder) {
    ScratchDir dir;
    write_data_files(
        profile({{-0.3f, 0.1, 0}, {0.1f, 0.2, 0}, {0.1f, 0.3, 0}, {0.7f, 1.0 / 3.0, 0}}));
    EXPECT_EQ(dir.read("dplot_el.dat"), "3\n0.1 0.2\n0.1 0.3\n0.7 0.3333333333333333\n");
}

TEST(DataFiles, ReplaceLongerOldFiles) {
    ScratchDir dir;
    // The old contents are far longer than the new ones, so a writer that overwrote without
    // truncating would leave a tail of x behind.
    dir.write("dplot_el.dat", std::string(10000, 'x'));
    dir.write("dplot_prof.grf", std::string(100000, 'x') + "\n");
    const Data d = profile({{0.5f, 0.125, 30}, {-0.25f, 0.0625, 45}});
    write_data_files(d);
    WRDPLOT(d);
    EXPECT_EQ(dir.read("dplot_el.dat"), "1\n0.5 0.125\n");
    // The graph file has 75 lines besides its rows, and each of the two curves adds one row for
    // these two points.
    EXPECT_EQ(lines_of(dir.read("dplot_prof.grf")).size(), 77u);
}

TEST(DataFiles, UseThePlatformLineEnd) {
    ScratchDir dir;
    const Data d = profile({{0.5f, 0.125, 30}, {-0.25f, 0.0625, 45}});
    // Set after profile(), whose reset would otherwise undo it.
    test_platform.line_end = "\r\n";
    write_data_files(d);
    EXPECT_EQ(dir.read("dplot_el.dat"), "1\r\n0.5 0.125\r\n");
}

// A folder of the same name makes creating the file fail. The files are written one after another,
// so rho, which comes before lap, is complete, while phi, which comes after it, is never created.
TEST(DataFiles, AFolderInThePlaceOfOneEndsTheRunAfterTheEarlierFiles) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "dplot_lap.dat");
    const Data d = profile({{0.5f, 0.125, 30}, {-0.25f, 0.0625, 45}});
    const RunResult r = ended_by([&] { write_data_files(d); });
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), 2u);
    // Only the start of the message is compared, since the reason after the colon is not fixed by
    // this test.
    EXPECT_EQ(r.lines[0].rfind(" Cannot create dplot_lap.dat: ", 0), 0u) << r.lines[0];
    EXPECT_EQ(r.lines[1], "PROG_FINISH");
    EXPECT_EQ(dir.read("dplot_rho.dat"), "1\n0.5 0.25\n");
    EXPECT_FALSE(dir.exists("dplot_phi.dat"));
}

// Closing twice, or a file that never opened, has nothing to close and
// ends nothing.
TEST(OutFile, CloseWithoutAnOpenFileDoesNothing) {
    ScratchDir dir;
    OutFile never;
    never.close();
    OutFile missing_folder;
    EXPECT_FALSE(missing_folder.open("no-such-folder/file.dat"));
    missing_folder.close();
    OutFile twice;
    ASSERT_TRUE(twice.open("twice.dat"));
    twice.write_line("x");
    twice.close();
    twice.close();
    EXPECT_EQ(dir.read("twice.dat"), "x" + test_platform.line_end);
}

// The label is taken after an underscore if there is one, else from the start of the name. It is
// two characters in lower case, and an opening parenthesis ends it early, with blanks filling the
// rest: X_O(3) gives "o ", while C(1_2) starts at the 2 and keeps the closing parenthesis.
TEST(Coords, LabelRule) {
    const std::pair<std::string, std::string> cases[] = {
        {"C(1)", "c "}, {"Cl(12)", "cl"}, {"H1A", "h1"},   {"X_O(3)", "o "},
        {"(1)", "  "},  {"C(1_2)", "2)"}, {" c(1)", "c "}, {"NA", "na"},
    };
    for (const auto& [name, label] : cases) {
        Name n;
        set_name(n, name);
        EXPECT_EQ(coords_label(n), label) << name;
    }
}

TEST(Coords, FileLayout) {
    ScratchDir dir;
    Data d;
    ASSERT_TRUE(d.allocate(2, 3));
    d.NATOM = 3;
    // Each coordinate takes 15 columns with 7 decimals after the two-character label. The small
    // negative value rounds to zero but keeps its sign. In the third row 1e7 needs 16 columns, and
    // 9999999.99999999 rounds up to the same width, so all three fields become stars, 45 in total.
    const double xyz[3][3] = {
        {0, -1.25, 0.5}, {12345.6789012345, -0.00000004, 1}, {1e7, -1e7, 9999999.99999999}};
    const char* names[3] = {"C(1)", "Cl(2)", "H_1"};
    for (int a = 1; a <= 3; ++a) {
        set_name(d.atname(a), names[a - 1]);
        for (int c = 1; c <= 3; ++c) d.atxyz(c, a) = xyz[a - 1][c - 1];
    }
    WRCOORDS(d);
    EXPECT_EQ(dir.read("gaussian.coords"),
              "c       0.0000000     -1.2500000      0.5000000\n"
              "cl  12345.6789012     -0.0000000      1.0000000\n"
              "1 " +
                  std::string(45, '*') + "\n");
}

// The graph file's lines after curve 2, as the reference run of the ethene
// example wrote them, with this profile's legend and scales in their places.
std::vector<std::string> tail_lines(const std::string& legend, const std::string scales[4]) {
    // Binary mode keeps the bytes as stored, so the comparison does not depend on a platform's
    // line end conversion.
    std::ifstream in(std::string(REFERENCE_DIR) + "/dplot_prof.grf", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<std::string> all = lines_of(text.str());
    const auto curve_end = std::find(all.begin(), all.end(), " 3   0");
    std::vector<std::string> tail(curve_end, all.end());
    const auto lname = std::find(tail.begin(), tail.end(), "Lname");
    EXPECT_LT(lname - tail.begin() + 8, static_cast<std::ptrdiff_t>(tail.size()));
    // Index 8 is the highest one written below. A missing " 3   0" or "Lname" leaves lname at the
    // end of tail, which also fails this test, so an unusable reference gives an empty tail
    // instead of writes past the end.
    if (lname - tail.begin() + 8 >= static_cast<std::ptrdiff_t>(tail.size())) return {};
    lname[1] = legend;  // then NoLegendFrame, Manual Scale, two scales, Manual Scale, two
    lname[4] = scales[0];
    lname[5] = scales[1];
    lname[7] = scales[2];
    lname[8] = scales[3];
    return tail;
}

TEST(GraphFile, ExactTextBothDirections) {
    ScratchDir dir;
    const std::string arrow = "{\\s\xAE}";
    // Reading order: bcp (back), back point, bcp (forward), forward point.
    const std::vector<P> points = {
        {-0.0f, 0.5, 0}, {-0.5f, 0.25, 10}, {0.0f, 0.5, 0}, {0.75f, 0.125, 80}};
    // The distances ascend as -0.5, -0, 0, 0.75 and the first gets no row. In reverse the
    // remaining rows run backwards with negated distances, so 0.75 leads as -0.75, 0 turns into -0
    // and -0 into 0, and the names in the legend change places. The scales hold the minima, then
    // the maxima, of the written rows only, with the upper y value enlarged by 1.05: 0.5 gives
    // 0.52 and 80 gives 84.00.
    struct Case {
        Reverse reverse;
        std::vector<std::string> rows_el, rows_phi;
        std::string legend;
        std::string scales[4];
    } cases[] = {
        {REVERSE_OFF,
         {"-0,0.5", "0,0.5", "0.75,0.125"},
         {"-0,0", "0,0", "0.75,80"},
         "C(1)" + arrow + "O(2)",
         {"       -0.00,        0.12", "        0.75,        0.52", "       -0.00,        0.00",
          "        0.75,       84.00"}},
        {REVERSE_ON,
         {"-0.75,0.125", "-0,0.5", "0,0.5"},
         {"-0.75,80", "-0,0", "0,0"},
         "O(2)" + arrow + "C(1)",
         {"       -0.75,        0.12", "       -0.00,        0.52", "       -0.75,        0.00",
          "       -0.00,       84.00"}},
    };
    for (const Case& c : cases) {
        WRDPLOT(profile(points, c.reverse));
        std::vector<std::string> expected = {"DPLOT v1.6", "data", "2", "3"};
        expected.insert(expected.end(), c.rows_el.begin(), c.rows_el.end());
        // These lines end the ellipticity curve and open the phi curve, whose first line is again
        // its row count.
        for (const char* line : {" 1   0", "", "", "3"}) expected.push_back(line);
        expected.insert(expected.end(), c.rows_phi.begin(), c.rows_phi.end());
        const auto tail = tail_lines(c.legend, c.scales);
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(lines_of(dir.read("dplot_prof.grf")), expected) << c.reverse;
    }
}

TEST(GraphFile, NoRowsAndBlankNames) {
    ScratchDir dir;
    for (int points : {1, 0}) {
        Data d = profile(std::vector<P>(points, P{0.1f, 0.2, 0.3}));
        set_name(d.BNAME[0], "");
        WRDPLOT(d);
        // Split at the platform's own line end, read after profile() has reset it.
        const auto lines = lines_of(dir.read("dplot_prof.grf"), test_platform.line_end);
        ASSERT_EQ(lines.size(), 75u);
        EXPECT_EQ(lines[3], "0");
        EXPECT_EQ(lines[7], "0");
        // A blank first name adds nothing to the legend, not even padding before the symbol.
        EXPECT_EQ(lines[38], "{\\s\xAE}O(2)");
        const std::string stars = "************";
        // Without rows the limits do not fit their 12 columns, so both numbers of a scale line are
        // stars.
        EXPECT_EQ(lines[41], stars + "," + stars);
        EXPECT_EQ(lines[42], stars + "," + stars);
    }
}

TEST(GraphFile, ScaleLines) {
    const double factor = static_cast<double>(1.05f);
    // 0.5 times the widened single-precision 1.05 lies just below 0.525.
    EXPECT_EQ(scale_line(0.5, 0.5 * factor), "        0.50,        0.52");
    // The double nearest to 1.05 lies slightly above it, so the product rounds up to 0.53; the
    // factor's precision decides the last digit.
    EXPECT_EQ(scale_line(0.5, 0.5 * 1.05), "        0.50,        0.53");
    // Each number has 12 columns with two decimals. Both values here need 13 characters and turn
    // into stars, while the two in the next line need exactly 12 and still fit.
    EXPECT_EQ(scale_line(-123456789.0, 1e9), "************,************");
    EXPECT_EQ(scale_line(-12345678.0, 999999999.99), "-12345678.00,999999999.99");
}

TEST(GraphFile, CannotBeOpenedEndsTheRunAndStartsNothing) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "dplot_prof.grf");
    const Data d = profile({{0.5f, 0.125, 30}, {-0.25f, 0.0625, 45}});
    test_platform.registry_keys = {"DPLOT", "DPLOT\\shell", "DPLOT\\shell\\open",
                                   "DPLOT\\shell\\open\\command"};
    // The length is given because the stored value includes its closing zero byte, at which a
    // string built from the bare literal would stop.
    test_platform.registry_values["DPLOT\\shell\\open\\command"] = std::string("dplot.exe\0", 10);
    const RunResult r = ended_by([&] { WRDPLOT(d); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines, (std::vector<std::string>{" Cannot open dplot_prof.grf", "PROG_FINISH"}));
    EXPECT_FALSE(test_platform.registry_calls.empty());  // the registry was read first
    EXPECT_TRUE(test_platform.starts.empty());
}

TEST(Plotter, RegistryLookup) {
    const std::vector<std::string> all = {"DPLOT", "DPLOT\\shell", "DPLOT\\shell\\open",
                                          "DPLOT\\shell\\open\\command"};
    const std::string key = all[3];
    struct Case {
        const char* what;
        int keys;             // how many of the four keys exist
        std::string value;    // raw bytes of the default value; empty: none
        std::string command;  // expected text
    } cases[] = {
        {"registered", 4, std::string("C:\\DPLOT\\dplot.exe \"%1\"\0", 25),
         "C:\\DPLOT\\dplot.exe \"%1\""},
        {"no DPLOT key", 0, "x", ""},
        {"no shell key", 1, "x", ""},
        {"no open key", 2, "x", ""},
        {"no command key", 3, "x", ""},
        {"no default value", 4, "", ""},
        {"255 bytes fit", 4, std::string(254, 'a') + '\0', std::string(254, 'a')},
        {"256 bytes do not", 4, std::string(255, 'a') + '\0', ""},
    };
    // Keys are added from the top of the path, so a count of 2 breaks the chain at open. The value
    // is stored even when its key is missing, so an empty command in those cases comes from the
    // failed open and not from a missing value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_platform.reset();
        test_platform.registry_keys.assign(all.begin(), all.begin() + c.keys);
        if (!c.value.empty()) test_platform.registry_values[key] = c.value;
        Line command;
        GETDPLOTLOCATIONQ(command, 255);
        // The command comes back padded with blanks, so a failed lookup is an all-blank line that
        // trims to nothing.
        EXPECT_EQ(trim_right(view(command)), c.command);
        EXPECT_EQ(test_platform.open_handles, 0);  // every key opened is closed
    }
    // The calls in order: four opens with read access, the query offering
    // 255 bytes, the closes last-opened first.
    test_platform.reset();
    // The reset just above emptied the call record, so the list compared below holds this one
    // lookup.
    test_platform.registry_keys = all;
    test_platform.registry_values[key] = std::string("p\0", 2);
    Line command;
    GETDPLOTLOCATIONQ(command, 255);
    EXPECT_EQ(test_platform.registry_calls,
              (std::vector<std::string>{
                  "open DPLOT 0 131097", "open DPLOT\\shell 0 131097",
                  "open DPLOT\\shell\\open 0 131097", "open DPLOT\\shell\\open\\command 0 131097",
                  "query DPLOT\\shell\\open\\command 255", "close DPLOT\\shell\\open\\command",
                  "close DPLOT\\shell\\open", "close DPLOT\\shell", "close DPLOT"}));
}

TEST(Plotter, StartedOnceAfterTheGraphFileIsComplete) {
    ScratchDir dir;
    const Data d = profile({{0.5f, 0.125, 30}, {-0.25f, 0.0625, 45}});
    test_platform.registry_keys = {"DPLOT", "DPLOT\\shell", "DPLOT\\shell\\open",
                                   "DPLOT\\shell\\open\\command"};
    test_platform.registry_values["DPLOT\\shell\\open\\command"] =
        std::string("\"C:\\Program Files\\DPLOT\\dplot.exe\" %1\0", 38);
    WRDPLOT(d);
    ASSERT_EQ(test_platform.starts.size(), 1u);
    // The registered command is passed on unchanged, quotes and %1 included, and the graph file's
    // name goes separately as the argument.
    EXPECT_EQ(test_platform.starts[0].program, "\"C:\\Program Files\\DPLOT\\dplot.exe\" %1");
    EXPECT_EQ(test_platform.starts[0].argument, "dplot_prof.grf");
    const std::vector<std::string> lines = lines_of(dir.read("dplot_prof.grf"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Stop");

    // Not registered: nothing is started, the file is written all the same.
    WRDPLOT(profile({{0.5f, 0.125, 30}, {-0.25f, 0.0625, 45}}));
    // The profile() call in the argument reset the platform before WRDPLOT ran, which removed the
    // registry keys and also the start recorded earlier; an empty list therefore speaks for the
    // second run alone.
    EXPECT_TRUE(test_platform.starts.empty());
    EXPECT_EQ(lines_of(dir.read("dplot_prof.grf")).size(), 77u);
}

}  // namespace
