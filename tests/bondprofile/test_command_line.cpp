// Program path and command line built from a registered plotter command:
// paths with blanks, quoting, argument placeholders and blank texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/command_line.hpp"

namespace {

using platform::combine_command;

// Runs a table of registered command texts through the command builder and checks the program path
// and the command line it returns. Quotes mark the program's end; without them it ends at a
// closing .exe in either case, or failing that at the first blank. The argument then replaces each
// %1, %L or %l, or is appended if there is none, and a text that names no program is refused. Two
// tests walk the same table, one comparing exact strings and one comparing the two results with
// each other; a last test covers which program names need a search.
struct CommandCase {
    const char* name;
    std::string registry_text;
    std::string argument;
    bool ok;
    std::string application;
    // The program is quoted here if its path has blanks or the registered text opened with a
    // quote, as "C:\tools\plot" shows; the application field never carries quotes.
    std::string command_line;
};

// This must stay above the table, which copies it while the file's globals are built from top to
// bottom. It has no blanks, so it is appended bare, unlike "my graph.grf".
const std::string graph = "dplot_prof.grf";

// The registry value arrives as a 255-character blank-padded field.
std::string padded(std::string text) {
    // Resizing pads short texts and would cut longer ones. An empty text becomes 255 blanks, which
    // must be refused just like an empty one.
    text.resize(255, ' ');
    return text;
}

// In the case with %2 and %% both are kept as they stand, and since neither counts as a
// placeholder the argument is still appended.
const CommandCase command_cases[] = {
    {"quoted path, quoted placeholder", R"("C:\Program Files\DPLOT\dplot.exe" "%1")", graph, true,
     R"(C:\Program Files\DPLOT\dplot.exe)",
     R"("C:\Program Files\DPLOT\dplot.exe" "dplot_prof.grf")"},
    {"quoted path, no placeholder", R"("C:\Program Files\DPLOT\dplot.exe")", graph, true,
     R"(C:\Program Files\DPLOT\dplot.exe)", R"("C:\Program Files\DPLOT\dplot.exe" dplot_prof.grf)"},
    {"unquoted path with blanks never guessed at the first blank",
     R"(C:\Program Files\DPLOT\dplot.exe %1)", graph, true, R"(C:\Program Files\DPLOT\dplot.exe)",
     R"("C:\Program Files\DPLOT\dplot.exe" dplot_prof.grf)"},
    {"unquoted path with blanks, no placeholder", R"(C:\Program Files\DPLOT\dplot.exe)", graph,
     true, R"(C:\Program Files\DPLOT\dplot.exe)",
     R"("C:\Program Files\DPLOT\dplot.exe" dplot_prof.grf)"},
    {"upper-case extension and %L", R"(C:\Program Files\DPLOT\DPLOT.EXE /q %L)", graph, true,
     R"(C:\Program Files\DPLOT\DPLOT.EXE)",
     R"("C:\Program Files\DPLOT\DPLOT.EXE" /q dplot_prof.grf)"},
    {"lower-case %l", R"(C:\DPLOT\Dplot.Exe %l)", graph, true, R"(C:\DPLOT\Dplot.Exe)",
     R"(C:\DPLOT\Dplot.Exe dplot_prof.grf)"},
    {"every placeholder replaced", R"(C:\DPLOT\dplot.exe %1 /title=%L)", graph, true,
     R"(C:\DPLOT\dplot.exe)", R"(C:\DPLOT\dplot.exe dplot_prof.grf /title=dplot_prof.grf)"},
    {"blank-padded registry field", padded(R"(C:\Program Files\DPLOT\dplot.exe %1)"), graph, true,
     R"(C:\Program Files\DPLOT\dplot.exe)", R"("C:\Program Files\DPLOT\dplot.exe" dplot_prof.grf)"},
    {"leading and trailing blanks and tabs", " \t C:\\DPLOT\\dplot.exe %1\t  ", graph, true,
     R"(C:\DPLOT\dplot.exe)", R"(C:\DPLOT\dplot.exe dplot_prof.grf)"},
    {"no .exe: program ends at the first blank", R"(C:\tools\plot.com -open %1)", graph, true,
     R"(C:\tools\plot.com)", R"(C:\tools\plot.com -open dplot_prof.grf)"},
    {"bare program name", "dplot", graph, true, "dplot", "dplot dplot_prof.grf"},
    {".exe inside a folder name is not the end of the path",
     R"(C:\old.exe.d\Plot Tool\plot.exe %1)", graph, true, R"(C:\old.exe.d\Plot Tool\plot.exe)",
     R"("C:\old.exe.d\Plot Tool\plot.exe" dplot_prof.grf)"},
    {"appended argument with blanks is quoted", R"(C:\DPLOT\dplot.exe)", "my graph.grf", true,
     R"(C:\DPLOT\dplot.exe)", R"(C:\DPLOT\dplot.exe "my graph.grf")"},
    {"substituted argument keeps the registered quoting", R"("C:\D P\dplot.exe" "%1")",
     "my graph.grf", true, R"(C:\D P\dplot.exe)", R"("C:\D P\dplot.exe" "my graph.grf")"},
    {"substituted argument with blanks as it stands", R"(C:\DPLOT\dplot.exe %1)", "my graph.grf",
     true, R"(C:\DPLOT\dplot.exe)", R"(C:\DPLOT\dplot.exe my graph.grf)"},
    {"other percent sequences are not placeholders", R"(C:\DPLOT\dplot.exe %2 %%)", graph, true,
     R"(C:\DPLOT\dplot.exe)", R"(C:\DPLOT\dplot.exe %2 %% dplot_prof.grf)"},
    {"empty argument appends nothing", R"(C:\DPLOT\dplot.exe)", "", true, R"(C:\DPLOT\dplot.exe)",
     R"(C:\DPLOT\dplot.exe)"},
    {"unterminated quote is closed after the program path",
     R"("C:\Program Files\DPLOT\dplot.exe %1)", graph, true, R"(C:\Program Files\DPLOT\dplot.exe)",
     R"("C:\Program Files\DPLOT\dplot.exe" dplot_prof.grf)"},
    {"unterminated quote without .exe", R"("C:\tools\plot)", graph, true, R"(C:\tools\plot)",
     R"("C:\tools\plot" dplot_prof.grf)"},
    {"empty text", "", graph, false, "", ""},
    {"blank field", padded(""), graph, false, "", ""},
    {"empty quotes", R"("" %1)", graph, false, "", ""},
    {"lone quote", "\"   ", graph, false, "", ""},
};

TEST(CombineCommand, TableOfRegisteredCommands) {
    for (const CommandCase& c : command_cases) {
        SCOPED_TRACE(c.name);
        const platform::Launch launch = combine_command(c.registry_text, c.argument);
        EXPECT_EQ(launch.ok, c.ok);
        // For a refused text only the ok flag is fixed; the other two fields are not compared.
        if (c.ok) {
            EXPECT_EQ(launch.application, c.application);
            EXPECT_EQ(launch.command_line, c.command_line);
        }
    }
}

TEST(CombineCommand, ProgramIsAlwaysTheFirstWordOfTheCommandLine) {
    // However the text was written, the command line must name the same
    // program as the path handed to the loader, or the started program
    // would see a wrong argv[0] and shifted arguments.
    for (const CommandCase& c : command_cases) {
        if (!c.ok) continue;
        SCOPED_TRACE(c.name);
        const platform::Launch launch = combine_command(c.registry_text, c.argument);
        const std::string& line = launch.command_line;
        std::string first;
        // The length is the closing quote's index less one: with C:\D P\dplot.exe the quote is at
        // 17 and 16 characters are taken. Without quotes the word ends at the first blank, and if
        // there is none, as with an empty argument, the whole line is taken. front() needs the
        // check for an empty line.
        if (!line.empty() && line.front() == '"')
            first = line.substr(1, line.find('"', 1) - 1);
        else
            first = line.substr(0, line.find(' '));
        EXPECT_EQ(first, launch.application);
    }
}

TEST(NeedsSearch, OnlyBareNamesAreSearched) {
    const struct {
        const char* application;
        bool search;
    } cases[] = {
        {"dplot.exe", true},
        {"dplot", true},
        {R"(C:\DPLOT\dplot.exe)", false},
        {R"(..\dplot.exe)", false},
        {"tools/dplot.exe", false},
        {"D:dplot.exe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.application);
        EXPECT_EQ(platform::needs_search(c.application), c.search);
    }
}

}  // namespace
