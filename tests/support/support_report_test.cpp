// The report that goes along with a support request, what it leaves out, and what it is read from.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/text.h"
#include "support/drives.h"
#include "support/request_contents.h"
#include "support/support_contact.h"
#include "support/system_report.h"
#include "support/temporary_folder.h"

namespace quillcast::support {
namespace {

using platform::ReplaceAll;

// Each label with what its readers take where nothing is stored. "$" ends a line, so that its blanks are seen.
constexpr const char* kSettings = R"(Account-Name: $
Account-Email: $
Account-Server: $
Account-Port: 25$
Account-Auth: 0$
Account-Username: $
Account-AuthMode: AUTH LOGIN$
Account-Pipeline: 0$
Account-NoAuth: 0$
Account-Boundary: 0$
Account-Timeout: 1$
Account-Method: Personal$
Account-ToField: Email Address$
Account-BCCField: Group$
Account-ThirdField: Quiksoft SMTP Express Service$
Account-ThirdPath: $
Account-HeaderEncoding: None$
Account-Encoding: Quoted Printable$
Account-AttachmentEncoding: Base 64$
Account-CharSet: Western European (Windows)$
Account-AutoWrap: 0$
Account-WrapNumber: 76$
Account-TextPart: 1$
Account-Extended: 0$
Account-DSNNotify: Do not send command to server$
Account-DSNReturn: Do not send command to server$
Advanced-Reconnect: $
Advanced-Messages: $
Advanced-Pause: $
Advanced-Time: $
Advanced-CustomHeader: $
Advanced-CustomValue: $
Advanced-ReplyTo: $
Advanced-ReturnReceiptTo: $
Advanced-Domain: $
Advanced-DomainName: $
Advanced-Encoding: MIME$
Advanced-Event: $
Advanced-LocalIP: $
Options-Address: $
Options-Port: $
Options-Proxy: 0$
Options-Timeout: 1$
Options-Tips: 1$
Mail-Bounce-Authentication: $
Mail-Bounce-Port: $
Mail-Bounce-Server: $
Mail-Bounce-Timeout: $
Mail-Forwarder-Authentication: $
Mail-Forwarder-Port: $
Mail-Forwarder-Server: $
Mail-Forwarder-Timeout: $
Mail-Responder-Authentication: $
Mail-Responder-Port: $
Mail-Responder-Server: $
Mail-Responder-Timeout: $
Mail-SPAM-Authentication: $
Mail-SPAM-Port: $
Mail-SPAM-Server: $
Mail-SPAM-Timeout: $
Mail-Subscribe-Authentication: $
Mail-Subscribe-Port: $
Mail-Subscribe-Server: $
Mail-Subscribe-Timeout: $
Mail-Unsubscribe-Authentication: $
Mail-Unsubscribe-Port: $
Mail-Unsubscribe-Server: $
Mail-Unsubscribe-Timeout: $
SMTP-Thread: Second$
POP3-Thread: Second$
IMAP4-Thread: Second$
)";

constexpr const char* kSystem =
    "---System Information---\r\nOperating System: Debian GNU/Linux 12\r\nRegistered to: Ada King - desk\r\n"
    "Windows Directory: \r\nScreen Resolution: 1920x1080\r\nAvailable Drives: /, /media/My Disk\r\n"
    "---Quillcast Settings---\r\nInstall Path: /opt/quillcast\r\nVersion: 1.0\r\n";

struct Setting {
  std::string label;  // with its ": "
  std::string fallback;

  std::string Section() const {
    const bool is_mode = label.ends_with("-Thread: ");
    return is_mode ? label.substr(0, label.size() - 2) : label.substr(0, label.rfind('-'));
  }
  std::string Key() const {
    if (label.ends_with("-Thread: ")) return "Mode";
    const std::string key = label.substr(label.rfind('-') + 1, label.size() - label.rfind('-') - 3);
    return key == "WrapNumber" ? "Wrap" : key;
  }
};

std::vector<Setting> Settings() {
  std::vector<Setting> settings;
  const std::string rows = ReplaceAll(kSettings, "$", "");
  for (const auto row : platform::Split(rows, '\n')) {
    const auto end = row.find(": ") + 2;
    if (!row.empty()) settings.push_back({std::string(row.substr(0, end)), std::string(row.substr(end))});
  }
  return settings;
}

class SupportReport : public ::testing::Test {
 protected:
  std::string Report() const { return *SystemReport(facts_, "/opt/quillcast", settings_, platform::Secret(known_)); }

  const test::TemporaryFolder folder_;
  profile::SettingsStore settings_{folder_ / "settings.db"};
  std::string known_;  // the password that is kept elsewhere
  const SystemFacts facts_{.operating_system = "Debian GNU/Linux 12",
                           .owner = "Ada King",
                           .host = "desk",
                           .screen = profile::PixelSize{1920, 1080},
                           .drives = {"/", "/media/My Disk"},
                           .local_address = "192.0.2.7"};
};

TEST_F(SupportReport, IsWrittenToTheLetter) {
  std::string empty = kSystem;
  std::string full = kSystem;
  for (const Setting& setting : Settings()) {
    empty += setting.label + setting.fallback + "\r\n";
    full += setting.label + "its " + setting.label + "\r\n";
  }
  EXPECT_EQ(Settings().size(), 71U);
  EXPECT_EQ(Report(), empty);
  for (const Setting& setting : Settings())
    ASSERT_TRUE(settings_.Write(setting.Section(), setting.Key(), "its " + setting.label));
  ASSERT_TRUE(settings_.Write("Account", "Password", "right-7"));
  ASSERT_TRUE(settings_.Write("Account", "Security", "TLS"));
  EXPECT_EQ(Report(), full);
}

TEST_F(SupportReport, HoldsNoSecretAndNoLineOfOthers) {
  struct Case {
    std::string section, key, stored, line;
  };
  ASSERT_TRUE(settings_.Write("Account", "Password", "right-7"));
  for (const Case& c : std::initializer_list<Case>{
           {"Account", "Server", "ada:right-7@mx.example:587; b.example",
            "Account-Server: ***@mx.example:587; b.example"},
           {"Account", "Server", "mx.example/right-7", "Account-Server: ***"},
           {"Account", "Server", "a.example; ada:r;g@ht@mx.example", "Account-Server: ***@mx.example"},
           {"Account", "Server", "smtp://ada:ri/ght@mx.example", "Account-Server: smtp://***@mx.example"},
           {"Options", "Address", "ada:right-7@proxy.example", "Options-Address: ***@proxy.example"},
           {"Mail-SPAM", "Server", "ada:right-7@spam.example", "Mail-SPAM-Server: ***@spam.example"},
           {"Account", "ThirdPath", "smb://ada:right-7@files/out", "Account-ThirdPath: smb://***@files/out"},
           {"Account", "Email", "ada@example.org", "Account-Email: ada@example.org"},
           {"Advanced", "LocalIP", "192.0.2.9", "Advanced-LocalIP: 192.0.2.9"},
           {"Account", "Name", "Ada\r\nAccount-Auth: 7", "Account-Name: Ada??Account-Auth: 7"},
           {"Account", "Username", "right-7", "Account-Username: ***"},
           {"Account", "Username", "ada right-7/right-7", "Account-Username: ***"},
           {"Account", "Username", std::string(997, 'x') + "right-7", "Account-Username: ***"},
           {"Account", "Username", "right-", "Account-Username: right-"},
           {"Advanced", "CustomValue", "Bearer right-7", "Advanced-CustomValue: ***"},
           {"SMTP-Thread", "Mode", "right-7", "SMTP-Thread: ***"},
           {"Account", "Username", std::string(5000, 'x'), "Account-Username: " + std::string(1001, 'x') + "..."}}) {
    ASSERT_TRUE(settings_.Write(c.section, c.key, c.stored));
    EXPECT_NE(Report().find("\r\n" + c.line + "\r\n"), std::string::npos) << c.line;
  }
  ASSERT_TRUE(settings_.Write("Advanced", "CustomValue", "abc"));
  for (const auto& [header, shown] : {std::pair{"X-Shop", "abc"}, {"X-Api-Key", "***"}, {"authorization", "***"}}) {
    ASSERT_TRUE(settings_.Write("Advanced", "CustomHeader", header));
    EXPECT_NE(Report().find(std::string("Advanced-CustomValue: ") + shown + "\r\n"), std::string::npos) << header;
  }
}

// A password that is a word of the settings, or a part of one, is not told by what is hidden there.
TEST_F(SupportReport, TellsNoShortPasswordByHidingIt) {
  ASSERT_TRUE(settings_.Write("Account", "Server", "127.0.0.1"));
  ASSERT_TRUE(settings_.Write("Account", "Name", "Ada \u00e4\u00f6"));
  ASSERT_TRUE(settings_.Write("Account", "Email", "ada@a1.example"));
  for (const char* password : {"LOGIN", "2", "a", "0", "1", "da", "27", "\u00e4\u00f6", "Base 64"}) {
    ASSERT_TRUE(settings_.Write("Account", "Password", password));
    ASSERT_TRUE(settings_.Write("Account", "Username", password));
    const auto report = Report();
    for (const char* line :
         {"Account-Port: 25", "Account-AuthMode: AUTH LOGIN", "Account-Method: Personal",
          "Account-AttachmentEncoding: Base 64", "Options-Proxy: 0", "SMTP-Thread: Second", "Account-Server: 127.0.0.1",
          "Account-Name: Ada \u00e4\u00f6", "Account-Email: ada@a1.example", "Account-Username: ***"})
      EXPECT_NE(report.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << password << ": " << line;
  }
}

// One token may be both the user's name and the password, wherever that is.
TEST_F(SupportReport, HoldsNoTokenOfAnAccountWhosePasswordIsElsewhere) {
  ASSERT_TRUE(settings_.Write("Account", "Username", "tok-7"));
  ASSERT_TRUE(settings_.Write("Advanced", "ReplyTo", "tok-7@example.org"));
  for (const char* place : {"Keyring", "Command"}) {
    ASSERT_TRUE(settings_.Write("Account", "PasswordFrom", place));
    known_ = "";
    EXPECT_NE(Report().find("Account-Username: ***"), std::string::npos);
    known_ = "tok-7";
    EXPECT_EQ(Report().find("tok-7"), std::string::npos) << Report();
  }
}

TEST_F(SupportReport, SaysWhatItDoesNotKnow) {
  const auto report = *SystemReport({}, "/opt/quillcast", settings_, {});
  EXPECT_TRUE(
      report.starts_with("---System Information---\r\nOperating System: \r\nRegistered to:  - \r\n"
                         "Windows Directory: \r\nScreen Resolution: \r\nAvailable Drives:\r\n---Quill"))
      << report;
  const profile::SettingsStore damaged(folder_.Write("damaged.db", std::string(4096, 'x')));
  EXPECT_FALSE(SystemReport({}, "/opt/quillcast", damaged, {}));
}

TEST(SupportDrives, AreThePlacesWhereFilesAreKept) {
  EXPECT_EQ(DrivesIn("22 1 0:21 / /proc rw - proc proc rw\n"
                     "23 1 0:99 / / rw - overlay overlay rw\n"
                     "24 23 8:1 / /boot rw shared:1 master:2 - ext4 /dev/sda1 rw\n"
                     "25 23 8:1 /etc/hosts /etc/hosts rw - ext4 /dev/sda1 rw\n"
                     "26 23 0:30 /@home /home rw - btrfs /dev/sdb rw\n"
                     "27 23 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
                     "28 23 0:31 / /run rw - tmpfs tmpfs rw\n"
                     "29 23 8:2 / /media/My\\040Disk\\134\\012 rw - vfat /dev/sdc rw\n"
                     "30 23 0:40 / /mnt/hung rw - nfs4 server:/export rw\n"
                     "31 23 8:1 / /boot rw - ext4 /dev/sda1 rw\n"
                     "broken\n32 23 8:1 / /x -\n- ext4 /dev/x rw\n33 23 8:9 / /tail\\04 rw - xfs"),
            (std::vector<std::string>{"/", "/boot", "/home", "/media/My Disk\\?", "/mnt/hung", "/tail\\04"}));
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "1 2 3:4 / /m" + std::to_string(i) + " rw - ext4 /dev/x rw\n";
  EXPECT_EQ(DrivesIn(many).size(), kMostDrives);
  EXPECT_EQ(Drives("/nowhere"), std::vector<std::string>());
  EXPECT_EQ(Drives().front(), "/");
}

TEST(SupportFacts, KnowTheFullNameOfTheUser) {
  const std::string users =
      "root:x:0:0:root:/root:/bin/sh\nada:x:1000:1000: Ada King ,Room 7,,:/home/ada:/bin/sh\n"
      "bob:x:1001:1001::/home/bob:/bin/sh\nshort:x:1002\n";
  for (const auto& [user, name] :
       std::vector<std::pair<uid_t, std::string>>{{0, "root"}, {1000, "Ada King"}, {1001, ""}, {1002, ""}, {7, ""}}) {
    EXPECT_EQ(FullNameIn(users, user), name) << user;
  }
}

TEST(SupportRequestChecks, RefuseWhatCannotBeAnswered) {
  SupportRequest request;
  request.email = "ada@example.org";
  EXPECT_EQ(CheckRequest(request)->message, "Please enter your description.");
  request.description = " ";
  EXPECT_EQ(CheckRequest(request), std::nullopt);
  request.email = " Ada Lovelace <ada@example.org> ";
  EXPECT_EQ(CheckRequest(request), std::nullopt);
  for (const char* wrong : {"nobody", "a b@c.example", "a@b@c.example", "Ada ada@example.org"}) {
    request.email = wrong;
    ASSERT_TRUE(CheckRequest(request)) << wrong;
    EXPECT_EQ(CheckRequest(request)->control, SupportControl::kEmail);
  }
  EXPECT_EQ(CheckRequest(request)->message, "");
  request.description.resize(kLongestDescription + 1, 'x');
  EXPECT_EQ(CheckRequest(request)->control, SupportControl::kDescription);
}

}  // namespace
}  // namespace quillcast::support
