#include "update/update_check.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "platform/file.h"
#include "support/temporary_folder.h"

namespace quillcast::update {
namespace {

TEST(Version, IsTwoNumbers) {
  for (const char* wrong : {"", "1", "1.", ".1", "1.0.1", "1.x", "-1.0", "1.0 ", "99999.0", "v1.0"})
    EXPECT_FALSE(ParseVersion(wrong)) << wrong;
  EXPECT_EQ(ParseVersion("1.10"), (Version{1, 10}));
  EXPECT_GT(*ParseVersion("1.10"), *ParseVersion("1.9"));
  EXPECT_GT(*ParseVersion("2.0"), *ParseVersion("1.99"));
}

TEST(UpdateSettings, AreCheckedInOrder) {
  struct Case {
    UpdateSettings typed;
    std::string message;
    UpdateControl control = UpdateControl::kAddress;
    std::string proxy = {};
  };
  const std::string host = "Please enter a valid address of the proxy.";
  const std::string port = "Please enter a port from 1 to 65535.";
  const std::string minutes = "Please enter from 1 to 10 minutes.";
  for (const Case& c :
       {Case{{false, "", "", "1"}, ""}, Case{{false, "a b", "x", "10"}, ""},
        Case{{true, "", "", "0"}, "Please enter the address of the proxy."}, Case{{true, "http://p", "1", "1"}, host},
        Case{{true, "user@p", "1", "1"}, host}, Case{{true, "p\r\nX: y", "1", "1"}, host},
        Case{{true, "p", "", "1"}, "Please enter the port of the proxy.", UpdateControl::kPort},
        Case{{true, "p", "0", "1"}, port, UpdateControl::kPort},
        Case{{true, "p", "65536", "1"}, port, UpdateControl::kPort},
        Case{{true, "p", "3128", ""}, minutes, UpdateControl::kTimeout},
        Case{{false, "", "", "11"}, minutes, UpdateControl::kTimeout},
        Case{{true, "p.example", "65535", "1"}, "", {}, "p.example:65535"},
        Case{{true, "2001:db8::1", "1", "1"}, "", {}, "[2001:db8::1]:1"}}) {
    const auto complaint = CheckSettings(c.typed);
    EXPECT_EQ(complaint ? complaint->message : "", c.message);
    if (complaint) {
      EXPECT_EQ(complaint->control, c.control) << c.message;
    } else {
      EXPECT_EQ(ProxyOf(c.typed), c.proxy);
    }
  }
}

TEST(UpdateSettings, AreFourKeysOfTheOptions) {
  const test::TemporaryFolder folder;
  profile::SettingsStore settings(folder / "settings.db");
  const auto fresh = UpdateSettings::Load(settings);
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(fresh->uses_proxy);
  EXPECT_EQ(fresh->address + '|' + fresh->port + '|' + fresh->timeout, "||1");
  ASSERT_TRUE((UpdateSettings{true, "p.example", "3128", "2"}.Save(settings)));
  std::string stored;
  for (const char* key : {"Proxy", "Address", "Port", "Timeout"}) stored += *settings.Read("Options", key, "") + '|';
  EXPECT_EQ(stored, "1|p.example|3128|2|");
  EXPECT_EQ(ProxyOf(*UpdateSettings::Load(settings)), "p.example:3128");
}

// A listener that takes connections, by the system, and never says a word.
class Silence {
 public:
  Silence() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    EXPECT_EQ(::bind(fd_.get(), generic, size) | ::listen(fd_.get(), 8) | ::getsockname(fd_.get(), generic, &size), 0);
    port_ = ntohs(address.sin_port);
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  platform::UniqueFd fd_;
  int port_ = 0;
};

TEST(AskForLatest, EndsInTimeAndAtACancel) {
  const Silence silence;
  const platform::SystemClock clock;
  struct Case {
    const char* name;
    Question question;
    bool cancels;
    Failure failure;
    std::string says;
  };
  for (const Case& c : {
           Case{"silent", {"https://" + silence.Address() + "/a"}, false, Failure::kTimedOut, "did not answer in time"},
           Case{"cancelled", {"https://" + silence.Address() + "/a"}, true, Failure::kTryAgain, "Cancelled."},
           Case{"silent proxy", {"https://updates.invalid/", silence.Address()}, false, Failure::kTimedOut, "in time"},
           Case{"no HTTPS", {"http://127.0.0.1:1/"}, false, Failure::kUsage, "is not an address of HTTPS"},
           Case{"no HTTPS, with a name",
                {"http://ada:se/cr@et@x.example/"},
                false,
                Failure::kUsage,
                "\"http://x.example/\" is not an address of HTTPS"},
           Case{"no scheme", {"ada:secret@x.example"}, false, Failure::kUsage, "\"x.example\" is not"},
           Case{"in capitals", {"HTTPS://127.0.0.1:1/"}, false, Failure::kUnavailable, "127.0.0.1:1 cannot be reached"},
           Case{"no end of its host", {"https://[::1"}, false, Failure::kUsage, "\"https://[::1\" is not"},
           Case{"two hosts", {"https://a:PW@b@x.example/"}, false, Failure::kUsage, "\"https://x.example/\" is not"},
           Case{"a host of numbers", {"https://a@[::1]:1/"}, false, Failure::kUnavailable, "[::1]:1 cannot be reached"},
           Case{"a file", {"file:///etc/passwd"}, false, Failure::kUsage, "is not an address of HTTPS"},
           Case{"nothing listens",
                {"https://ada:secret@127.0.0.1:1/"},
                false,
                Failure::kUnavailable,
                "\n127.0.0.1:1 cannot be"},
           Case{"no proxy there",
                {"https://updates.invalid/", "127.0.0.1:1"},
                false,
                Failure::kUnavailable,
                "The proxy 127.0.0.1:1 cannot be reached."},
       }) {
    platform::CancelToken cancel;
    std::thread person([&cancel, &c] {
      if (c.cancels) cancel.Request();
    });
    const auto deadline = net::Deadline::After(clock.Monotonic(), std::chrono::milliseconds(c.cancels ? 60'000 : 500));
    const auto answer = AskForLatest(c.question, {1, 0}, {clock, cancel, platform::Stop::kStop, deadline});
    person.join();
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error().failure, c.failure) << c.name;
    EXPECT_NE(("\n" + Describe(answer.error())).find(c.says), std::string::npos)
        << c.name << ": " << Describe(answer.error());
  }
}

}  // namespace
}  // namespace quillcast::update
