// The device the commands use: --device, else TROVANEL_DEVICE, else the
// user's own device when it exists, else the demo device of the build
// tree, which is read-only data: the first edit copies it to the user's
// own device and edits the copy, and the demo device stays as it was.
#include "location_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace location_fixture;

const fs::path demo = TROVANEL_DEMO_DEVICE_BUILD;
const std::string tokyo = "locations add 'Tokyo desk' --country 81 --area 3 --int 010 --nat 0";

// Every file under a folder with its size and a hash of its bytes, and
// every folder; the edits' lock files too unless left out.
std::map<std::string, std::string> snapshot(const fs::path &folder, bool locks = true) {
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (!locks && entry.path().extension() == ".lock") {
            continue;
        }
        const std::string bytes = entry.is_regular_file() ? read_text(entry.path()) : "";
        files[name] = entry.is_regular_file() ? std::to_string(bytes.size()) + " bytes, hash " +
                                                    std::to_string(std::hash<std::string>()(bytes))
                                              : "(folder)";
    }
    return files;
}

class OwnDevice : public ::testing::Test {
  protected:
    fs::path scratch;
    fs::path home_folder;
    fs::path own;
    std::map<std::string, std::string> demo_before;

    void SetUp() override {
        scratch = fs::path(testing::TempDir()) /
                  ("trovanel_own_device_" +
                   std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(scratch);
        home_folder = scratch / "home";
        fs::create_directories(home_folder);
        own = home_folder / ".local" / "share" / "trovanel" / "device";
        demo_before = snapshot(demo);
    }

    void TearDown() override { EXPECT_EQ(snapshot(demo), demo_before) << "the demo device"; }

    // The program without --device unless given, in an environment of the
    // test's own: HOME, and what environment adds (or sets again).
    Outcome trovanel(const std::string &arguments, const std::string &environment = "") {
        fs::path errors = scratch / "stderr";
        Outcome outcome = shell_run::run(
            "env -u XDG_DATA_HOME -u TROVANEL_DEVICE HOME=" + shell_quoted(home_folder) +
            " XDG_CACHE_HOME=" + shell_quoted(scratch / "cache") + " " + environment + " " +
            shell_quoted(TROVANEL_HOST) + " " + arguments + " 2>" + shell_quoted(errors) +
            " </dev/null");
        outcome.output += "--\n" + read_text(errors);
        return outcome;
    }

    static fs::path location_file(const fs::path &device) {
        return device / "Program Files" / "Trovanel" / "location.ini";
    }
};

const std::string copied =
    "trovanel: your own device is now ~/.local/share/trovanel/device, copied from the demo "
    "device\n";

// The first edit copies the demo device and says so; then every command
// uses the copy, and no other edit copies again.
TEST_F(OwnDevice, TheFirstEditCopiesTheDemoDevice) {
    // What an interrupted copy left a while ago goes; a fresh one stays.
    const fs::path share = own.parent_path();
    fs::create_directories(share / "device.~a1b2c3");
    fs::create_directories(share / "device.~d4e5f6");
    write_text(share / "device.~a1b2c3" / "contacts.vcf", "half\n");
    const struct timespec aged[2] = {{time(nullptr) - 300, 0}, {time(nullptr) - 300, 0}};
    utimensat(AT_FDCWD, (share / "device.~a1b2c3").c_str(), aged, 0);

    Outcome refused = trovanel(tokyo);
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_EQ(refused.output.rfind("--\n" + copied, 0), 0u) << refused.output;
    EXPECT_NE(refused.output.find("holds text that rewriting it would lose"), std::string::npos);
    EXPECT_EQ(snapshot(own, false), demo_before);
    EXPECT_EQ(names_in(share), (std::vector<std::string>{"device", "device.~d4e5f6"}));

    Outcome added = trovanel(tokyo + " --force");
    EXPECT_EQ(added.status, 0) << added.output;
    EXPECT_EQ(added.output.find("your own device"), std::string::npos) << added.output;
    EXPECT_NE(added.output.find("trovanel: added the location \"Tokyo desk\" in " +
                                location_file(own).string()),
              std::string::npos)
        << added.output;
    EXPECT_EQ(loaded(location_file(own)).back(), "Tokyo desk|81|3|010|0|");

    // The reading commands use the copy.
    Outcome listed = trovanel("locations");
    EXPECT_NE(listed.output.find("\nTokyo desk\n"), std::string::npos) << listed.output;
    Outcome composed = trovanel("compose '+44 20 7946 0321' --location 'tokyo desk'");
    EXPECT_EQ(composed.status, 0) << composed.output;
    EXPECT_EQ(composed.output.substr(0, composed.output.find('\n')), "010442079460321");
    Outcome dialed = trovanel("dial 2 --location 'Tokyo desk' --number Work --audio-device null "
                              "--record " +
                              shell_quoted(scratch / "dial.wav"));
    EXPECT_EQ(dialed.status, 0) << dialed.output;
    EXPECT_NE(dialed.output.find("Dialing: 010442079460321"), std::string::npos) << dialed.output;
    write_text(own / "contacts.vcf",
               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Own;Only\r\nTEL;TYPE=HOME:555\r\nEND:VCARD\r\n");
    Outcome contacts = trovanel("contacts");
    EXPECT_NE(contacts.output.find("  1  Own, Only\n"), std::string::npos) << contacts.output;
    Outcome ran = trovanel("command --type 0 --count 1 1 --audio-device null --script 'press 1' "
                           "--record " +
                           shell_quoted(scratch / "command.wav"));
    EXPECT_EQ(ran.status, 0) << ran.output;
}

struct OrderCase {
    const char *what;
    std::string environment; // besides HOME
    std::string options;     // besides the edit's
    std::string edited;      // the device whose file the edit changes, under scratch
    std::string says;        // the first line of standard error
};

// Which device an edit changes, by --device, TROVANEL_DEVICE and
// XDG_DATA_HOME.
TEST_F(OwnDevice, TheOrderOfTheDevices) {
    const std::string data = (scratch / "data").string();
    const OrderCase cases[] = {
        {"TROVANEL_DEVICE", "TROVANEL_DEVICE=" + shell_quoted(scratch / "named"), "", "named",
         "trovanel: added the location"},
        {"--device before TROVANEL_DEVICE", "TROVANEL_DEVICE=" + shell_quoted(scratch / "named"),
         "--device " + shell_quoted(scratch / "given"), "given", "trovanel: added the location"},
        {"an absolute XDG_DATA_HOME", "XDG_DATA_HOME=" + shell_quoted(data), "",
         "data/trovanel/device",
         "trovanel: your own device is now " + data +
             "/trovanel/device, copied from the demo device"},
        {"a relative XDG_DATA_HOME", "XDG_DATA_HOME=relative", "",
         "home/.local/share/trovanel/device", copied.substr(0, copied.size() - 1)},
        {"an empty XDG_DATA_HOME, once the own device is there", "XDG_DATA_HOME=", "",
         "home/.local/share/trovanel/device", "trovanel: added the location"},
    };
    for (const char *folder : {"named", "given"}) {
        fs::create_directories(location_file(scratch / folder).parent_path());
        write_text(location_file(scratch / folder), home);
    }
    int n = 0;
    for (const OrderCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Desk " + std::to_string(++n);
        Outcome outcome =
            trovanel("locations add '" + name +
                         "' --country 44 --area 20 --int 00 --nat 0 --force " + c.options,
                     c.environment);
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_EQ(outcome.output.rfind("--\n" + c.says, 0), 0u) << outcome.output;
        EXPECT_EQ(loaded(location_file(scratch / c.edited)).back(), name + "|44|20|00|0|");
    }
    EXPECT_EQ(loaded(location_file(scratch / "named")).size(), 2u);
}

// The demo device named, or no folder for the user's own device: the edit
// is refused, and nothing is written.
TEST_F(OwnDevice, TheDemoDeviceIsNeverEdited) {
    const struct {
        const char *what;
        std::string environment;
        std::string options;
        std::string says;
    } cases[] = {
        {"--device", "", "--device " + shell_quoted(demo),
         "trovanel: " + demo.string() +
             " is the demo device, the program's own data, which it "
             "does not change"},
        {"TROVANEL_DEVICE", "TROVANEL_DEVICE=" + shell_quoted(demo), "",
         "trovanel: " + demo.string() + " is the demo device"},
        {"no HOME", "HOME=", "",
         "trovanel: the demo device is the program's own data, which it does not change, and "
         "there is no folder for your own device: set HOME or XDG_DATA_HOME, or give --device"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Outcome outcome = trovanel(tokyo + " --force " + c.options, c.environment);
        EXPECT_EQ(outcome.status, 3) << outcome.output;
        EXPECT_NE(outcome.output.find(c.says), std::string::npos) << outcome.output;
        EXPECT_FALSE(fs::exists(home_folder / ".local")) << outcome.output;
    }
    // Reading it is what it is for.
    Outcome listed = trovanel("locations --device " + shell_quoted(demo));
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_FALSE(fs::exists(home_folder / ".local"));

    // The user's own device a link to it.
    fs::create_directories(own.parent_path());
    fs::create_directory_symlink(demo, own);
    Outcome linked = trovanel(tokyo + " --force");
    EXPECT_EQ(linked.status, 3) << linked.output;
    EXPECT_NE(linked.output.find("trovanel: your own device ~/.local/share/trovanel/device is the "
                                 "demo device (a link to it), which the program does not change"),
              std::string::npos)
        << linked.output;
    EXPECT_EQ(names_in(own.parent_path()), std::vector<std::string>{"device"});
}

} // namespace
