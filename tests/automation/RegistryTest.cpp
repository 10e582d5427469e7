/*
 * Exercises the class registry: a separate registration tool writes an INI-style registry file for
 * the test server library, ClassRegistry creates objects from it by programmatic identifier, and a
 * library is freed once none of its objects are alive. Every broken registry or library must fail
 * with CannotCreateObject and a description naming the exact cause, and this includes files that
 * other users could write. The Registry fixture points the singleton ClassRegistry at a file in a
 * new temporary folder, and TearDown frees the libraries and clears the path, so no registration
 * outlives its test. Further tests cover the default registry location, Guid text, global objects
 * and the RegistryFile text format.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "automation/ClassRegistry.h"
#include "automation/RegistryFile.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using automation::ClassRegistry;
using automation::Error;
using automation::Variant;

namespace {

struct Plain final : automation::Dispatch<Plain> {
    static constexpr std::string_view className = "Host.Plain";
    static void describe(automation::Members<Plain>& m)
    {
        m.method("Ping", 0, 0, [](Plain&, const automation::Args&) { return Variant("pong"); });
    }
};

class Registry : public ::testing::Test {
protected:
    // Only the path is set here and no file is created; each test either writes the file itself or
    // has the tool create it.
    void SetUp() override
    {
        m_registry = m_dir / "classes.ini";
        ClassRegistry::instance().setRegistryPath(m_registry);
    }
    void TearDown() override
    {
        // Libraries are freed while the test's path is still set, before the registry is pointed
        // away.
        ClassRegistry::instance().freeUnusedLibraries();
        ClassRegistry::instance().setRegistryPath({});
    }

    // Runs the registration tool, a separate program, on the test server.
    int regsvr(const std::string& flags)
    {
        // Both paths are put in single quotes for the shell and all output is discarded. The
        // caller sees only std::system's status, which is zero on success.
        const std::string cmd = std::string(REGSVR_PATH) + " " + flags + " --registry '" + m_registry.string() + "' '" +
                                AUTOTEST_SERVER_PATH + "' >/dev/null 2>&1";
        return std::system(cmd.c_str());
    }

    // The temporary ofstream truncates the file and is closed at the end of the statement, so the
    // new text is on disk before the next create reads it.
    void write(const std::string& text) { std::ofstream(m_registry) << text; }

    // Returns 0 when creation succeeds. The created object is dropped at once, so its library
    // holds no live object afterwards.
    static std::int32_t errorOf(std::string_view progId, std::string* description = nullptr)
    {
        try {
            ClassRegistry::instance().create(progId);
        } catch (const Error& e) {
            if (description)
                *description = e.description();
            return e.number();
        }
        return 0;
    }

    // m_dir is declared before m_registry, so the folder exists when SetUp builds the registry
    // path inside it.
    testsupport::TempDir m_dir{"registry"};
    fs::path m_registry;
};

TEST_F(Registry, RoundTripThroughARealSharedLibrary)
{
    ASSERT_EQ(regsvr(""), 0);
    const auto file = automation::RegistryFile::load(m_registry);
    const auto clsid = file.value("ProgID:AutoTest.Counter", "CLSID");
    ASSERT_TRUE(clsid);
    // The tool records the library by its canonical path, and the registry requires full paths.
    EXPECT_EQ(file.value("CLSID:" + *clsid, "Library"), fs::canonical(AUTOTEST_SERVER_PATH).string());
    EXPECT_EQ(file.value("CLSID:" + *clsid, "Version"), "1.0");

    {
        // The identifier is looked up without regard to case.
        const Variant counter(ClassRegistry::instance().create("autotest.counter"));
        automation::call(counter, "Add", 40);
        // An Int16 argument is accepted where Add reads a 32-bit integer.
        automation::call(counter, "add", std::int16_t{2});
        EXPECT_EQ(automation::get(counter, "Value").toInt32(), 42);
        Variant n(21);
        automation::call(counter, "DoubleIt", automation::ByRef(n));
        EXPECT_EQ(n.toInt32(), 42);
        // freeUnusedLibraries returns how many libraries it unloaded. The counter still holds an
        // object, so nothing goes.
        EXPECT_EQ(ClassRegistry::instance().freeUnusedLibraries(), 0) << "an object of the library is alive";
        EXPECT_EQ(ClassRegistry::instance().loadedLibraryCount(), 1);
    }
    // counter has gone out of scope, so the single loaded library is now unloaded.
    EXPECT_EQ(ClassRegistry::instance().freeUnusedLibraries(), 1) << "no object alive: the library may go";

    ASSERT_EQ(regsvr("-u"), 0);
    EXPECT_FALSE(automation::RegistryFile::load(m_registry).find("ProgID:AutoTest.Counter"));
    std::string why;
    // After unregistration the ProgID section is gone, and the failure says the identifier is not
    // registered.
    EXPECT_EQ(errorOf("AutoTest.Counter", &why), automation::err::CannotCreateObject);
    EXPECT_NE(why.find("not registered"), std::string::npos) << why;
}

TEST_F(Registry, RegistrationKeepsOtherEntries)
{
    write("[ProgID:Other.Thing]\nCLSID={00000000-0000-0000-0000-000000000001}\n");
    ASSERT_EQ(regsvr(""), 0);
    ASSERT_EQ(regsvr("-u"), 0);
    const auto file = automation::RegistryFile::load(m_registry);
    // Sections of other classes survive a register and unregister cycle. Section and key names are
    // matched without regard to case.
    EXPECT_EQ(file.value("progid:other.thing", "clsid"), "{00000000-0000-0000-0000-000000000001}");
}

TEST_F(Registry, RegistrationRefusesToOverwriteADamagedFile)
{
    write("[ProgID:Other.Thing]\nthis line is damaged\n");
    // A damaged registry makes the tool exit with a non-zero status before anything is written.
    EXPECT_NE(regsvr(""), 0);
    std::ifstream in(m_registry);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("this line is damaged"), std::string::npos) << "the file is left as it was";
}

TEST_F(Registry, HostClassesAreCreatedInProcess)
{
    // registerClass installs a factory inside this process, so no registry file or library takes
    // part.
    ClassRegistry::instance().registerClass("Host.Plain", [] { return std::make_shared<Plain>(); });
    EXPECT_EQ(automation::call(ClassRegistry::instance().create("HOST.PLAIN"), "Ping").toString(), "pong");
    ClassRegistry::instance().unregisterClass("Host.Plain");
    EXPECT_EQ(errorOf("Host.Plain"), automation::err::CannotCreateObject);
}

struct BadRegistry {
    const char* what;
    const char* text;
    const char* named;  // what the description must name
};

TEST_F(Registry, EachFailureSaysWhichOneItIs)
{
    // Every row has to fail with the same error number, so the description is the only thing that
    // tells the causes apart. Line numbers count from 1.
    const BadRegistry cases[] = {
        {"unknown identifier", "", "not registered"},
        {"damaged line", "[ProgID:AutoTest.Counter]\nCLSID\n", "line 2"},
        {"value outside a section", "CLSID=x\n", "line 1"},
        {"unclosed section", "[ProgID:AutoTest.Counter\n", "line 1"},
        {"malformed class id", "[ProgID:AutoTest.Counter]\nCLSID=not-a-guid\n", "malformed class id"},
        {"class without library", "[ProgID:AutoTest.Counter]\nCLSID={6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C02}\n",
         "names no library"},
        {"missing library",
         "[ProgID:AutoTest.Counter]\nCLSID={6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C02}\n"
         "[CLSID:{6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C02}]\nLibrary=/nonexistent/libgone.so\n",
         "/nonexistent/libgone.so"},
        {"library that serves another class",
         "[ProgID:AutoTest.Counter]\nCLSID={6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1CFF}\n"
         "[CLSID:{6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1CFF}]\nLibrary=" AUTOTEST_SERVER_PATH "\n",
         "does not serve"},
        {"library that is no server",
         "[ProgID:AutoTest.Counter]\nCLSID={6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C02}\n"
         "[CLSID:{6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C02}]\nLibrary=" AUTOTEST_NOSERVER_PATH "\n",
         "no in-process server (DllGetClassObject missing)"},
        {"library named without its folder",
         "[ProgID:AutoTest.Counter]\nCLSID={6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C02}\n"
         "[CLSID:{6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C02}]\nLibrary=libc.so.6\n",
         "not named by its full path"},
        {"registry file that is no ELF library",
         "[ProgID:AutoTest.Counter]\nCLSID={6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C02}\n"
         "[CLSID:{6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C02}]\nLibrary=/etc/hostname\n",
         "no shared library"},
    };
    for (const auto& c : cases) {
        // Each row replaces the whole registry file, so no row depends on an earlier one.
        write(c.text);
        std::string why;
        EXPECT_EQ(errorOf("AutoTest.Counter", &why), automation::err::CannotCreateObject) << c.what;
        EXPECT_NE(why.find(c.named), std::string::npos) << c.what << ": " << why;
    }
}

// Loading a library runs its constructors: a library that is no server is
// refused from its symbol table, before any of its code runs.
TEST_F(Registry, ALibraryIsCheckedBeforeItIsLoaded)
{
    // Only NoServer's load-time constructor creates this file, so its existence shows whether the
    // library was ever loaded.
    const fs::path marker = m_dir / "loaded";
    ::setenv("BUDGET_TEST_LOADED_MARKER", marker.c_str(), 1);
    write("[ProgID:AutoTest.Counter]\nCLSID={6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C02}\n"
          "[CLSID:{6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C02}]\nLibrary=" AUTOTEST_NOSERVER_PATH "\n");
    // NoServer exports no DllGetClassObject, so the symbol check refuses it.
    EXPECT_EQ(errorOf("AutoTest.Counter"), automation::err::CannotCreateObject);
    EXPECT_FALSE(fs::exists(marker)) << "the library's code ran";

    const std::string cmd = std::string(REGSVR_PATH) + " -u --registry '" + m_registry.string() + "' '" +
                            AUTOTEST_NOSERVER_PATH + "' >/dev/null 2>&1";
    // NoServer exports no DllUnregisterServer, so the tool fails without loading it.
    EXPECT_NE(std::system(cmd.c_str()), 0) << "no DllUnregisterServer";
    EXPECT_FALSE(fs::exists(marker)) << "the registration tool ran the library's code";
    ::unsetenv("BUDGET_TEST_LOADED_MARKER");
}

// A registry or a library that another local user could have written or
// planted is refused, and nothing of the library is loaded.
TEST_F(Registry, FilesOtherUsersCouldWriteAreRefused)
{
    // A private copy lets the test change the library's mode and owner without touching the built
    // server.
    const fs::path library = m_dir / "libcopy.so";
    fs::copy_file(AUTOTEST_SERVER_PATH, library);
    const auto registryNaming = [&](const fs::path& lib) {
        return "[ProgID:AutoTest.Counter]\nCLSID={6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C02}\n"
               "[CLSID:{6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C02}]\nLibrary=" +
               lib.string() + "\n";
    };
    const bool root = ::geteuid() == 0;
    // chown gives the file to uid 65534, which the expected description names.
    const uid_t someoneElse = 65534;
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* says;
    };
    const Case cases[] = {
        {"registry writable by everyone", [&] { fs::permissions(m_registry, fs::perms(0666)); },
         "is writable by other users (mode 0666)"},
        {"registry writable by its group", [&] { fs::permissions(m_registry, fs::perms(0664)); },
         "is writable by other users (mode 0664)"},
        {"library writable by its group", [&] { fs::permissions(library, fs::perms(0775)); },
         "is writable by other users (mode 0775)"},
        {"library of another user", [&] { ASSERT_EQ(::chown(library.c_str(), someoneElse, 0), 0); },
         "belongs to another user (uid 65534)"},
        {"registry of another user", [&] { ASSERT_EQ(::chown(m_registry.c_str(), someoneElse, 0), 0); },
         "belongs to another user (uid 65534)"},
    };
    // The intact files serve the class.
    write(registryNaming(library));
    // Creation with the intact files must succeed, so each later failure comes from its own
    // damage.
    EXPECT_EQ(errorOf("AutoTest.Counter"), 0);
    // Unloads the library loaded just above, so the per-case check of loadedLibraryCount starts
    // from 0.
    ClassRegistry::instance().freeUnusedLibraries();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only root may change a file's owner, so the two owner cases run only as root.
        if (std::string(c.says).find("another user") != std::string::npos && !root)
            continue;  // only root may give a file away
        // Both files are rebuilt at modes 0755 and 0644 before each damage, so cases never stack.
        fs::remove(library);
        fs::copy_file(AUTOTEST_SERVER_PATH, library);
        fs::permissions(library, fs::perms(0755));
        fs::remove(m_registry);
        write(registryNaming(library));
        fs::permissions(m_registry, fs::perms(0644));
        c.damage();
        std::string why;
        EXPECT_EQ(errorOf("AutoTest.Counter", &why), automation::err::CannotCreateObject);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        // The refusal comes before loading, so no library is left loaded.
        EXPECT_EQ(ClassRegistry::instance().loadedLibraryCount(), 0);
    }
}

TEST_F(Registry, TheRegistrationToolRefusesALibraryOthersCouldWrite)
{
    const fs::path library = m_dir / "libcopy.so";
    fs::copy_file(AUTOTEST_SERVER_PATH, library);
    fs::permissions(library, fs::perms(0777));
    const std::string cmd = std::string(REGSVR_PATH) + " --registry '" + m_registry.string() + "' '" +
                            library.string() + "' 2>'" + (m_dir / "err").string() + "'";
    EXPECT_NE(std::system(cmd.c_str()), 0);
    std::ifstream in(m_dir / "err");
    const std::string err((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(err.find("is writable by other users (mode 0777)"), std::string::npos) << err;
    // The tool refuses before writing, so no registry file is even created.
    EXPECT_FALSE(fs::exists(m_registry)) << "nothing is registered";

    // Registered in its own right, the registry is the caller's alone
    // whatever the umask.
    fs::permissions(library, fs::perms(0755));
    // Under umask 002 new files would be group-writable by default, yet the registry the tool
    // creates must carry no group or other write bit (mask 0022).
    const mode_t previous = ::umask(002);
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    ::umask(previous);
    EXPECT_EQ(fs::status(m_registry).permissions() & fs::perms(0022), fs::perms::none);
    EXPECT_EQ(errorOf("AutoTest.Counter"), 0);
}

// Without a home the registry has no place: never a shared temporary folder.
TEST(RegistryPlace, NoHomeIsAClearErrorNotATemporaryFolder)
{
    std::map<std::string, std::optional<std::string>> saved;
    // All three variables that could place the registry are removed, and their previous values are
    // saved to be put back at the end.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "BUDGET_REGISTRY"}) {
        const char* v = std::getenv(name);
        saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
        ::unsetenv(name);
    }
    try {
        automation::RegistryFile::defaultPath();
        ADD_FAILURE() << "a registry place without a home";
    } catch (const Error& e) {
        EXPECT_NE(e.description().find("BUDGET_REGISTRY, XDG_CONFIG_HOME and HOME are all unset"), std::string::npos)
            << e.description();
    }
    // Without --registry the tool needs the default place too, so it must fail as well.
    EXPECT_NE(std::system((std::string(REGSVR_PATH) + " '" + AUTOTEST_SERVER_PATH + "' 2>/dev/null").c_str()), 0);
    // Only variables that had a value are set again; those that were unset stay unset.
    for (const auto& [name, value] : saved)
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
}

TEST(Guid, ParsesAndFormats)
{
    // Lower-case hex is accepted, and toString writes upper case within braces.
    const auto g = automation::Guid::parse("{6b1d3c52-0e1f-4c57-9a0b-5e2d7f4a1c01}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->toString(), "{6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C01}");
    // Braces are optional when parsing. Text that is too short, has a wrong separator or contains
    // non-hex digits is rejected.
    EXPECT_EQ(automation::Guid::parse("6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C01"), g);
    for (const char* bad : {"", "{}", "{6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C0}", "{6B1D3C52X0E1F-4C57-9A0B-5E2D7F4A1C01}",
                            "{6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1CZZ}"})
        EXPECT_FALSE(automation::Guid::parse(bad)) << bad;
}

}  // namespace

#include "automation/Globals.h"

namespace {

TEST(GlobalObjects, AreFoundByNameAndAMissingOneIsAClearError)
{
    const auto helper = std::make_shared<Plain>();
    // Global names ignore case, and setting nullptr removes the object, after which a lookup fails
    // naming it.
    automation::setGlobalObject("MessageHelper", helper);
    EXPECT_EQ(automation::globalObject("messagehelper"), helper);
    automation::setGlobalObject("MessageHelper", nullptr);
    try {
        automation::globalObject("MessageHelper");
        FAIL() << "nothing is installed any more";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), automation::err::CannotCreateObject);
        EXPECT_NE(e.description().find("MessageHelper"), std::string::npos) << e.description();
    }
}

}  // namespace

// Every registry that set() leaves must read back from its text as itself;
// a value the file could not hold is refused, not written half.
TEST(RegistryFileText, SetRefusesWhatTheFileCannotReadBack)
{
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each key, section or value here would read back differently or break the file layout: line
    // breaks, leading or trailing blanks, or a key with =, [ or a leading #, or an empty name.
    const Case refused[] = {
        {"CLSID:{1}", "Library", "/opt/lib.so\n[ProgID:Evil]\nCLSID={1}"},  // a line break injects a section
        {"CLSID:{1}", "Library", " /opt/lib.so"},                           // blanks around a value
        {"CLSID:{1}", "Library", "/opt/lib.so\t"},
        {"CLSID:{1}\n[X]", "Library", "/opt/lib.so"},
        {" CLSID:{1}", "Library", "/opt/lib.so"},
        {"", "Library", "/opt/lib.so"},
        {"CLSID:{1}", "Lib=rary", "/opt/lib.so"},
        {"CLSID:{1}", "[Library]", "/opt/lib.so"},
        {"CLSID:{1}", "#Library", "/opt/lib.so"},
        {"CLSID:{1}", "", "/opt/lib.so"},
    };
    for (const Case& c : refused) {
        automation::RegistryFile file;
        EXPECT_THROW(file.set(c.section, c.key, c.value), Error) << c.section << " / " << c.key << " / " << c.value;
        // A refused set leaves the file without any section, so nothing is written half.
        EXPECT_TRUE(file.sections().empty());
    }

    automation::RegistryFile file;
    // Blanks, ;, = and # inside a value survive a text round trip, and so does an empty value.
    file.set("CLSID:{1}", "Library", "/opt/a b;c=d#.so");
    file.set("CLSID:{1}", "Version", "");
    const auto back = automation::RegistryFile::parse(file.text(), "test");
    EXPECT_EQ(back.value("clsid:{1}", "LIBRARY"), "/opt/a b;c=d#.so");
    EXPECT_EQ(back.value("CLSID:{1}", "Version"), "");
}

TEST(RegistryFileText, ASectionOrKeyWithoutANameIsDamaged)
{
    // A section or key name made only of blanks, tabs or carriage returns counts as damaged.
    for (const char* text : {"[]\n", "[ ]\n", "[\t]\nk=v\n", "[\r]\n", "[a]\n=v\n", "[a]\n \r\r =v\n"})
        EXPECT_THROW(automation::RegistryFile::parse(text, "test"), Error) << text;
    // A section name keeps its inner "]" ("[a]b]" gives "a]b"), and blanks and the carriage return
    // around the key and value are trimmed.
    EXPECT_EQ(automation::RegistryFile::parse("[a]b]\nk = v \r\n", "test").value("a]b", "k"), "v");
}
