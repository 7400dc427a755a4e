/*
 * Runs the path functions over tables of UTF-16 inputs and expected results, then checks how the
 * install path is found and overridden. The tables cover normalising a path, splitting it into
 * components, validating it by id and mode, and deriving an install root from a binary's path. The
 * override belongs to the process, not to a test, so the last test has to leave it as it found it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "fl/filesystem.hpp"
#include "fl/i18n.hpp"

namespace fs = fl::filesystem;
using Mode = fl::i18n::character_handling_mode_context;

namespace {

std::string show(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else out += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------

struct NativeFormCase {
    std::u16string path;
    // Governs only the ".." components; repeated separators and "." components are dropped either
    // way.
    bool resolveDotDot;
    std::u16string expected;
};

TEST(NativeForm, normalises_separators_and_dot_components) {
    // With resolving on, ".." cancels the component before it and stays when there is none: in
    // "a/../../b" the first cancels a and the second remains, giving "../b". Above the root there
    // is nothing, so "/.." becomes "/". A relative path that cancels out completely becomes ".".
    const NativeFormCase cases[] = {
        {u"", true, u""},
        {u"", false, u""},
        {u"$N.h", true, u"$N.h"},
        {u"/", true, u"/"},
        {u"///", false, u"/"},
        {u"//opt//x/", true, u"/opt/x"},
        {u"a/", false, u"a"},
        {u"./a", true, u"a"},
        {u".", true, u"."},
        {u"./.", false, u"."},
        {u"a/./b/.", false, u"a/b"},
        {u"a/b/../c", true, u"a/c"},
        {u"a/b/../c", false, u"a/b/../c"},
        {u"a/..", true, u"."},
        {u"../a", true, u"../a"},
        {u"a/../../b", true, u"../b"},
        {u"../../a/..", true, u"../.."},
        {u"/../a", true, u"/a"},
        {u"/..", true, u"/"},
        {u"/..", false, u"/.."},
        {u"a\\b", true, u"a\\b"},  // a backslash is part of a POSIX name
        {u"!CorvennaBuiltin", true, u"!CorvennaBuiltin"},
        {u"données//modèle/./x.krdd", true, u"données/modèle/x.krdd"},
        {u"/模型/😀/../a.c", true, u"/模型/a.c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fs::detail::make_native_form(c.path, c.resolveDotDot), c.expected)
            << show(c.path) << " resolveDotDot=" << c.resolveDotDot;
    }
}

// ---------------------------------------------------------------------------

struct ComponentCase {
    std::u16string path;
    std::u16string filename;
    // Carries no trailing separator except for the root, which is its own parent. Repeated
    // separators before the name go as well: "a//b" gives "a".
    std::u16string parent;
    std::u16string stem;
    // Held without its dot. The last dot decides, so "a.tar.gz" splits into a.tar and gz; "." and
    // ".." are not split but are stems as a whole.
    std::u16string extension;
};

TEST(PathComponents, split_file_name_parent_stem_and_extension) {
    const ComponentCase cases[] = {
        {u"", u"", u"", u"", u""},
        {u"$N.h", u"$N.h", u"", u"$N", u"h"},
        {u"$N.c", u"$N.c", u"", u"$N", u"c"},
        {u"a.H", u"a.H", u"", u"a", u"H"},
        {u"a.tar.gz", u"a.tar.gz", u"", u"a.tar", u"gz"},
        {u"noext", u"noext", u"", u"noext", u""},
        {u"a.", u"a.", u"", u"a", u""},
        {u".h", u".h", u"", u"", u"h"},
        {u"..h", u"..h", u"", u".", u"h"},
        {u".", u".", u"", u".", u""},
        {u"..", u"..", u"", u"..", u""},
        {u"/", u"", u"/", u"", u""},
        {u"/a", u"a", u"/", u"a", u""},
        {u"/a/b.krdd", u"b.krdd", u"/a", u"b", u"krdd"},
        {u"a/b/", u"", u"a/b", u"", u""},
        {u"a//b", u"b", u"a", u"b", u""},
        {u"//x", u"x", u"/", u"x", u""},
        {u"dir.d/file", u"file", u"dir.d", u"file", u""},
        {u"!Corvenna", u"!Corvenna", u"", u"!Corvenna", u""},
        {u"/opt/données/modèle.h", u"modèle.h", u"/opt/données", u"modèle", u"h"},
        {u"模型/😀.c", u"😀.c", u"模型", u"😀", u"c"},
    };
    for (const auto& c : cases) {
        // Adds the path to each failure in this pass, since the four expectations below do not
        // name it.
        SCOPED_TRACE(show(c.path));
        EXPECT_EQ(fs::detail::extract_filename(c.path), c.filename);
        EXPECT_EQ(fs::detail::extract_parent_path(c.path), c.parent);
        EXPECT_EQ(fs::detail::extract_stem(c.path), c.stem);
        EXPECT_EQ(fs::detail::extract_extension(c.path), c.extension);
    }
}

TEST(PathComponents, shipping_file_parent_equals_folder_built_from_separators) {
    std::u16string folder = u"/opt/inst";
    // Each pass appends a separator and then a name, so folder never ends in a separator, which is
    // the form the parent path must have to compare equal.
    for (const char16_t* part : {u"toolbox", u"shared", u"corvennacoder", u"velmark", u"shipping_dict"})
        folder = folder + fs::upath_constant::PATHNAME_SEPARATOR + part;
    std::u16string spec = folder + fs::upath_constant::PATHNAME_SEPARATOR + u"Corvenna.krdd";
    // Normalising must leave this already plain path unchanged, or the parent would no longer
    // equal the folder built by hand.
    EXPECT_EQ(fs::detail::extract_parent_path(fs::detail::make_native_form(spec, true)), folder);
}

// ---------------------------------------------------------------------------

struct ValidateCase {
    // An owning string with a length, so that a row can hold a zero character or half a surrogate
    // pair.
    std::u16string text;
    int validationId;
    // Matters for characters that other file systems reserve: "a:b.h" is acceptable in default
    // mode and refused in strict mode.
    Mode::mode mode;
    int expected;
};

TEST(ValidatePathname, plain_file_names_and_paths_by_validation_id) {
    const int file = fs::validation::kPlainFileName;
    const int path = fs::validation::kPathName;
    const auto dflt = Mode::default_mode;
    const auto strict = Mode::strict_mode;
    // This array and the three below have no terminator, so the rows build their strings with an
    // explicit length; without it, construction would stop at the embedded zero or read past the
    // end.
    const char16_t nulText[] = {u'a', 0, u'b'};
    const char16_t loneHigh[] = {u'a', 0xD83D, u'.', u'h'};
    const char16_t loneLow[] = {0xDE00, u'.', u'h'};
    const char16_t highAtEnd[] = {u'a', 0xD83D};
    // The same text can change its result with the id: "sub/a.h" is a good path name but no plain
    // file name. A backslash is refused in a file name even in default mode, though as part of a
    // path it is acceptable there.
    const ValidateCase cases[] = {
        // acceptable plain file names, non-ASCII included
        {u"$N.h", file, dflt, fs::kPathnameAcceptable},
        {u"$N.c", file, dflt, fs::kPathnameAcceptable},
        {u"$R$N$G.h", file, strict, fs::kPathnameAcceptable},
        {u"a.h", file, dflt, fs::kPathnameAcceptable},
        {u".h", file, dflt, fs::kPathnameAcceptable},
        {u"..h", file, dflt, fs::kPathnameAcceptable},
        {u"a b.c", file, dflt, fs::kPathnameAcceptable},
        {u"données.h", file, dflt, fs::kPathnameAcceptable},
        {u"模型.c", file, strict, fs::kPathnameAcceptable},
        {u"😀.h", file, dflt, fs::kPathnameAcceptable},
        {u"a:b.h", file, dflt, fs::kPathnameAcceptable},
        // refused for every id
        {u"", file, dflt, fs::kPathnameEmpty},
        {u"", path, dflt, fs::kPathnameEmpty},
        {std::u16string(nulText, 3), file, dflt, fs::kPathnameControlCharacter},
        {std::u16string(nulText, 3), path, dflt, fs::kPathnameControlCharacter},
        {u"a\tb.h", file, dflt, fs::kPathnameControlCharacter},
        {u"a.h\n", path, dflt, fs::kPathnameControlCharacter},
        {u"a\u007F.h", file, dflt, fs::kPathnameControlCharacter},
        {u"a\u0085.h", file, dflt, fs::kPathnameControlCharacter},
        {std::u16string(loneHigh, 4), file, dflt, fs::kPathnameMalformedText},
        {std::u16string(loneLow, 3), path, dflt, fs::kPathnameMalformedText},
        {std::u16string(highAtEnd, 2), file, dflt, fs::kPathnameMalformedText},
        // not plain file names
        {u"sub/a.h", file, dflt, fs::kPathnameNotPlainFileName},
        {u"/abs.h", file, dflt, fs::kPathnameNotPlainFileName},
        {u"a.h/", file, dflt, fs::kPathnameNotPlainFileName},
        {u"sub\\a.h", file, dflt, fs::kPathnameNotPlainFileName},
        {u"..", file, dflt, fs::kPathnameNotPlainFileName},
        {u".", file, dflt, fs::kPathnameNotPlainFileName},
        {u"../a.h", file, dflt, fs::kPathnameNotPlainFileName},
        // the same texts are acceptable path names
        {u"sub/a.h", path, dflt, fs::kPathnameAcceptable},
        {u"/abs.h", path, dflt, fs::kPathnameAcceptable},
        {u"../a.h", path, dflt, fs::kPathnameAcceptable},
        {u"a\\b", path, dflt, fs::kPathnameAcceptable},
        {u"/opt/données/模型.krdd", path, dflt, fs::kPathnameAcceptable},
        // strict mode refuses characters other file systems reserve
        {u"a:b.h", file, strict, fs::kPathnameNonPortableCharacter},
        {u"a?.h", path, strict, fs::kPathnameNonPortableCharacter},
        {u"a\\b", path, strict, fs::kPathnameNonPortableCharacter},
        {u"a|b", file, strict, fs::kPathnameNonPortableCharacter},
        // an id that selects nothing is refused, never taken as acceptable
        {u"a.h", 42, dflt, fs::kPathnameUnknownValidation},
        {u"", -1, dflt, fs::kPathnameUnknownValidation},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fs::validate_pathname(c.text, c.validationId, c.mode), c.expected)
            << show(c.text) << " id=" << c.validationId << " mode=" << c.mode;
    }
}

// ---------------------------------------------------------------------------

struct InstallRootCase {
    std::u16string binary;
    std::u16string root;
};

TEST(InstallPath, root_is_found_from_the_binary_folder) {
    // The file name and the folder holding it are taken off, whatever that folder is called, as
    // the row under /build shows. A triplet folder goes together with the lib above it, so
    // /usr/lib/x86_64-linux-gnu yields /usr. The root is never climbed past.
    const InstallRootCase cases[] = {
        {u"/opt/inst/lib/libvelmark_host.so", u"/opt/inst"},
        {u"/opt/inst/bin/tool", u"/opt/inst"},
        {u"/usr/lib/x86_64-linux-gnu/libvelmark_host.so.0", u"/usr"},
        {u"/usr/x86_64-linux-gnu/libx.so", u"/usr"},  // a triplet folder not under lib
        {u"/build/host/libvelmark_host.so", u"/build"},
        {u"/opt/données/lib/libx.so", u"/opt/données"},
        {u"/lib/libx.so", u"/"},
        {u"/libx.so", u"/"},
    };
    for (const auto& c : cases) EXPECT_EQ(fs::detail::install_root_of(c.binary), c.root) << show(c.binary);
}

TEST(InstallPath, without_override_comes_from_the_running_program) {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink returns -1 on failure, which would turn into a huge length in the cast below.
    ASSERT_GT(n, 0);
    // readlink writes no terminating zero, so the string is built from the returned count.
    std::u16string exe = fl::i18n::to_ustring(std::string(buffer, static_cast<std::size_t>(n)));
    // This test program links the layer statically, so the program is the binary.
    std::u16string expected = fs::detail::install_root_of(exe);
    EXPECT_EQ(fs::get_install_path(), expected);
    // Holds while the program lies at least two folders deep; directly below a top-level folder,
    // its install root would be "/" itself.
    EXPECT_NE(expected.back(), u'/');
}

TEST(InstallPath, override_wins_and_scopes_restore_in_reverse_order) {
    // Read before any override is set, as the value that must come back at the end.
    const std::u16string found = fs::get_install_path();
    {
        // The override is normalised like other paths, so the trailing separator is gone when it
        // is read back.
        fs::ScopedInstallPath outer(u"/opt/outer/");
        EXPECT_EQ(fs::get_install_path(), u"/opt/outer");
        {
            fs::ScopedInstallPath inner(u"/opt//données/./inner");
            EXPECT_EQ(fs::get_install_path(), u"/opt/données/inner");
        }
        // The inner scope must put back the outer override, not clear it and fall back to the path
        // found from the program.
        EXPECT_EQ(fs::get_install_path(), u"/opt/outer");
    }
    EXPECT_EQ(fs::get_install_path(), found);

    // This setter has no scope to undo it: the value stays for the rest of the process until
    // another call replaces it, so the test must end by removing it.
    fs::set_install_path(u"/tmp/x");
    EXPECT_EQ(fs::get_install_path(), u"/tmp/x");
    fs::set_install_path(u"");
    EXPECT_EQ(fs::get_install_path(), found);
}
