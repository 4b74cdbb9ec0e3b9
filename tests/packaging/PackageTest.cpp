// The Debian package that dpkg-buildpackage makes from debian/: its name, file list, dependencies, scripts and
// binaries, and what lintian says of it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
/// Standard output of a shell command; fails the test when it does not end with status 0.
std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    std::array<char, 4096> buffer;
    for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        out.append(buffer.data(), n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << out;
    return out;
}

std::string architecture()
{
    std::string arch = run("dpkg --print-architecture");
    while (!arch.empty() && arch.back() == '\n')
        arch.pop_back();
    return arch;
}

fs::path packageFile()
{
    return fs::path(ZELVANE_PACKAGE_DIR) / ("zelvane_" ZELVANE_VERSION "_" + architecture() + ".deb");
}

/// The package names of a Depends field, without versions and alternatives' bars.
std::set<std::string> packageNames(const std::string& field)
{
    std::set<std::string> names;
    std::istringstream in(field);
    std::string item;
    while (std::getline(in, item, ','))
    {
        std::istringstream words(item);
        std::string word;
        while (words >> word)
            if (word != "|" && word.front() != '(' && word.back() != ')')
                names.insert(word);
    }
    return names;
}

class PackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(deb)) << deb << " was not made (dpkg-buildpackage); see " << ZELVANE_PACKAGE_DIR
                                     << "/build.log";
    }
    std::string field(const std::string& name) { return run("dpkg-deb -f '" + deb.string() + "' " + name); }

    fs::path deb = packageFile();
};

TEST_F(PackageTest, HoldsTheProgramItsDataAndTheDesktopFilesUnderUsr)
{
    const std::string listing = run("dpkg-deb -c '" + deb.string() + "'");
    std::set<std::string> files;
    std::istringstream lines(listing);
    std::string mode, owner, size, date, time, path;
    while (lines >> mode >> owner >> size >> date >> time >> path)
    {
        EXPECT_EQ(owner, "root/root") << path;
        EXPECT_TRUE(path == "./" || path.rfind("./usr/", 0) == 0) << path;
        if (path.rfind("./usr/bin/", 0) == 0 && mode[0] == '-')
        {
            EXPECT_EQ(mode, "-rwxr-xr-x") << path;
        }
        files.insert(path);
        std::string rest;
        std::getline(lines, rest); // a link's " -> target"
    }
    std::vector<std::string> expected = {
        "./usr/bin/zelvane",
        "./usr/bin/zelvane-kb",
        "./usr/bin/zelvane-remote",
        "./usr/share/zelvane/resources.cfg",
        "./usr/share/zelvane/Media/Untidy/OntolArmouryUpdated2.xml",
        "./usr/share/zelvane/Media/Untidy/GeneralLibrarydata4.txt",
        "./usr/share/zelvane/Media/Untidy/chair.mass",
        "./usr/share/zelvane/Media/Meshes/plane.mesh",
        "./usr/share/zelvane/Media/Overlays/DebugOverlay.overlay",
        "./usr/share/zelvane/Media/Traces/demo.trace",
        "./usr/lib/udev/rules.d/70-zelvane-wiimote.rules",
        "./usr/share/applications/zelvane.desktop",
        "./usr/share/metainfo/io.github.zelvane.zelvane.metainfo.xml",
        "./usr/share/icons/hicolor/scalable/apps/zelvane.svg",
        "./usr/share/man/man1/zelvane.1.gz",
        "./usr/share/man/man1/zelvane-kb.1.gz",
        "./usr/share/man/man1/zelvane-remote.1.gz",
        "./usr/share/doc/zelvane/copyright",
        "./usr/share/doc/zelvane/changelog.gz",
        "./usr/share/doc/zelvane/README.md.gz",
    };
    for (const char* size : {"16", "24", "32", "48", "64", "128", "256"})
        expected.push_back(std::string("./usr/share/icons/hicolor/") + size + "x" + size + "/apps/zelvane.png");
    for (const std::string& file : expected)
        EXPECT_EQ(files.count(file), 1u) << file << " is missing";
}

TEST_F(PackageTest, DependsOnTheLibrariesItLinksAndTheDataItReads)
{
    EXPECT_EQ(field("Package"), "zelvane\n");
    EXPECT_EQ(field("Version"), ZELVANE_VERSION "\n");
    EXPECT_EQ(field("Architecture"), architecture() + "\n");
    const std::set<std::string> depends = packageNames(field("Depends"));
    // Found by dpkg-shlibdeps in the binaries (names begin so, whatever the library's version).
    for (const std::string prefix : {"libc6", "libstdc++6", "libogre1.12", "libcegui-mk2-0.8", "libode", "libois-",
                                     "libxml2", "libxwiimote", "libsdl2-2.0"})
    {
        const auto it = depends.lower_bound(prefix);
        EXPECT_TRUE(it != depends.end() && it->rfind(prefix, 0) == 0)
            << prefix << "... missing from: " << field("Depends");
    }
    // Read at run time.
    for (const char* name : {"fonts-dejavu-core", "libcegui-mk2-data", "libgl1-mesa-dri"})
        EXPECT_EQ(depends.count(name), 1u) << name << " missing from: " << field("Depends");
    for (const std::string& name : depends)
        EXPECT_EQ(name.find("-dev"), std::string::npos) << name;
    // Pairing needs BlueZ's bluetoothctl; the message boxes draw with the X core fonts.
    EXPECT_EQ(packageNames(field("Recommends")), (std::set<std::string>{"bluez", "xfonts-base"}));
    EXPECT_EQ(field("Section"), "x11\n");
}

TEST_F(PackageTest, LintianFindsNothingButTheMaintainerAddress)
{
    // The address is the distributor's to set (debian/control and debian/changelog); everything else must be clean.
    const fs::path changes =
        fs::path(ZELVANE_PACKAGE_DIR) / ("zelvane_" ZELVANE_VERSION "_" + architecture() + ".changes");
    ASSERT_TRUE(fs::exists(changes)) << changes;
    const std::string report = run("lintian --fail-on none '" + changes.string() + "' 2>&1");
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
    {
        // "E: zelvane: TAG ..." or "E: zelvane source: TAG ...": the README names these two tags.
        std::smatch tag;
        if (!std::regex_search(line, tag, std::regex("^[EW]: [^:]+: (\\S+)")))
            continue;
        EXPECT_TRUE(tag[1] == "bogus-mail-host" || tag[1] == "bogus-mail-host-in-debian-changelog") << line;
    }
}

TEST_F(PackageTest, ScriptsReloadUdevAndTheProgramsAreHardenedWithoutARunPath)
{
    const std::string info = run("dpkg-deb -I '" + deb.string() + "'");
    EXPECT_NE(info.find(" postinst "), std::string::npos) << info;
    EXPECT_NE(info.find(" postrm "), std::string::npos) << info;
    const std::string postinst = run("dpkg-deb -I '" + deb.string() + "' postinst");
    EXPECT_NE(postinst.find("udevadm control --reload-rules"), std::string::npos) << postinst;
    EXPECT_NE(postinst.find("udevadm trigger"), std::string::npos) << postinst;

    const fs::path unpacked = fs::temp_directory_path() / ("zelvane-deb-" + std::to_string(getpid()));
    fs::remove_all(unpacked);
    run("dpkg-deb -x '" + deb.string() + "' '" + unpacked.string() + "'");
    for (const std::string& build : {std::string(ZELVANE_BUILD_DIR), std::string(ZELVANE_SOURCE_DIR),
                                     std::string(ZELVANE_PACKAGE_DIR), std::string(ZELVANE_PACKAGE_WORK_DIR)})
    {
        const std::string hits = run("grep -rlF '" + build + "' '" + unpacked.string() + "' || true");
        EXPECT_EQ(hits, "") << "files naming " << build;
    }
    for (const char* program : {"zelvane", "zelvane-kb", "zelvane-remote"})
    {
        SCOPED_TRACE(program);
        const std::string file = (unpacked / "usr/bin" / program).string();
        const std::string dynamic = run("readelf -d '" + file + "'");
        // The engine's plug-ins are loaded from its own folder by full name: nothing needs a run path.
        EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos) << dynamic;
        EXPECT_EQ(dynamic.find("RPATH"), std::string::npos) << dynamic;
        // Hardened as dpkg-buildflags asks: position-independent, bound at once, read-only relocations.
        EXPECT_NE(dynamic.find("BIND_NOW"), std::string::npos) << dynamic;
        EXPECT_NE(dynamic.find("PIE"), std::string::npos) << dynamic;
        EXPECT_NE(run("readelf -lW '" + file + "'").find("GNU_RELRO"), std::string::npos);
        EXPECT_EQ(run("readelf -S '" + file + "'").find(".debug_info"), std::string::npos) << "stripped";
    }
    const std::string dynamic = run("readelf -d '" + (unpacked / "usr/bin/zelvane").string() + "'");
    EXPECT_EQ(dynamic.find("RenderSystem_GL"), std::string::npos) << "the render system is a plug-in, not linked";
    EXPECT_NE(run("strings '" + (unpacked / "usr/bin/zelvane").string() + "'").find(ZELVANE_OGRE_PLUGIN_DIR),
              std::string::npos)
        << "the program loads its plug-ins from " << ZELVANE_OGRE_PLUGIN_DIR;
    fs::remove_all(unpacked);
}
} // namespace
