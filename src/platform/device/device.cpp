#include "platform/device/device.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {

namespace {

std::string readSmallFile(const char* path) {
  std::ifstream in(path);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

int clampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, INT_MAX)); }

// Two-letter (ISO 639-1) and three-letter (ISO 639-2, both forms) codes of the named languages.
Language languageFromCode(std::string_view code) {
  struct Code {
    const char* code;
    Language language;
  };
  static constexpr Code kCodes[] = {
      {"tr", Language::Turkish},     {"tur", Language::Turkish},  {"en", Language::English},
      {"eng", Language::English},    {"fr", Language::French},    {"fra", Language::French},
      {"fre", Language::French},     {"de", Language::German},    {"deu", Language::German},
      {"ger", Language::German},     {"ar", Language::Arabic},    {"ara", Language::Arabic},
      {"es", Language::Spanish},     {"spa", Language::Spanish},  {"pt", Language::Portuguese},
      {"por", Language::Portuguese}, {"ru", Language::Russian},   {"rus", Language::Russian},
      {"ja", Language::Japanese},    {"jpn", Language::Japanese}, {"ko", Language::Korean},
      {"kor", Language::Korean},     {"it", Language::Italian},   {"ita", Language::Italian},
  };
  for (const Code& c : kCodes)
    if (code == c.code) return c.language;
  return Language::Other;
}

}  // namespace

Device::Device() : Device(probe()) {}

Device::Device(const DeviceInfo& info) : info_(info) {
  // Validation at the edge: negative figures mean nothing and read as unknown.
  info_.processorCount = std::max(info_.processorCount, 0);
  info_.processorFrequencyMHz = std::max(info_.processorFrequencyMHz, 0);
  info_.systemMemoryMB = std::max(info_.systemMemoryMB, 0);
}

void Device::vibrate() {
  if (vibrate_) vibrate_();
}

// ---------------------------------------------------------------------------------------------
// Hardware and language

DeviceInfo Device::probe() {
  DeviceInfo info;
  // The processors this process may use: in a container or under taskset that is fewer than
  // the machine has, and it is what the game's frame can actually spread over.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) info.processorCount = CPU_COUNT(&set);
  if (info.processorCount <= 0) info.processorCount = clampToInt(sysconf(_SC_NPROCESSORS_ONLN));

  info.processorFrequencyMHz =
      frequencyFromMaxFreqKHz(readSmallFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
  if (info.processorFrequencyMHz == 0)
    info.processorFrequencyMHz = frequencyFromCpuInfo(readSmallFile("/proc/cpuinfo"));

  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0)
    info.systemMemoryMB = clampToInt(static_cast<int64_t>(pages) * pageSize / (1024 * 1024));

  info.language = languageFromEnvironment([](const char* name) { return std::getenv(name); });
  return info;
}

int Device::frequencyFromMaxFreqKHz(std::string_view text) {
  text = trim(text);
  int64_t kHz = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), kHz);
  if (ec != std::errc() || end != text.data() + text.size() || kHz <= 0) return 0;
  return clampToInt((kHz + 500) / 1000);
}

int Device::frequencyFromCpuInfo(std::string_view text) {
  double best = 0.0;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (!line.starts_with("cpu MHz")) continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view value = trim(line.substr(colon + 1));
    double mhz = 0.0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), mhz);
    if (ec == std::errc() && end == value.data() + value.size() && mhz > best && mhz < 1e6) best = mhz;
  }
  return static_cast<int>(best + 0.5);
}

Language Device::languageFromLocale(std::string_view locale) {
  locale = trim(locale);
  // language[_territory][.codeset][@modifier]; BCP 47 tags ("zh-Hant-TW") use '-'.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return Language::Unknown;

  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= locale.size()) {
    const size_t sep = locale.find_first_of("_-", start);
    const size_t end = sep == std::string_view::npos ? locale.size() : sep;
    parts.push_back(lower(locale.substr(start, end - start)));
    start = end + 1;
  }
  const std::string& code = parts.front();
  if (code.size() < 2 || code.size() > 3 ||
      !std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return Language::Unknown;

  if (code == "zh" || code == "zho" || code == "chi") {
    // An explicit script decides; otherwise the territory; plain "zh" is Simplified.
    for (const std::string& p : parts) {
      if (p == "hant") return Language::ChineseTraditional;
      if (p == "hans") return Language::ChineseSimplified;
    }
    for (const std::string& p : parts)
      if (p == "tw" || p == "hk" || p == "mo") return Language::ChineseTraditional;
    return Language::ChineseSimplified;
  }
  return languageFromCode(code);
}

Language Device::languageFromEnvironment(const std::function<const char*(const char*)>& getenv) {
  if (const char* list = getenv("LANGUAGE"); list && *list) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (!trim(entry).empty()) return languageFromLocale(entry);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = getenv(name); value && *value) return languageFromLocale(value);
  }
  return Language::Unknown;
}

// ---------------------------------------------------------------------------------------------
// Web addresses

bool Device::isOpenableURL(std::string_view url) {
  if (url.size() > kMaxUrlLength) return false;
  const std::string head = lower(url.substr(0, 8));
  size_t hostStart;
  if (head.starts_with("https://"))
    hostStart = 8;
  else if (head.starts_with("http://"))
    hostStart = 7;
  else
    return false;
  // Printable ASCII only: no spaces, no control characters (C0, DEL), and no raw non-ASCII
  // bytes (which could hide C1 controls); such characters belong percent-encoded in a URL.
  if (!std::all_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7f;
      }))
    return false;
  const std::string_view rest = url.substr(hostStart);
  return !rest.empty() && rest.find_first_of("/?#") != 0;  // a host must follow the scheme
}

bool Device::openURL(std::string_view url) {
  if (!isOpenableURL(url) || !launchUrl_) return false;
  return launchUrl_(std::string(url));
}

bool Device::launchWithXdgOpen(const std::string& url) {
  // Everything the children need is prepared before fork: after fork only async-signal-safe
  // calls are made, since other threads of the game may hold allocator locks.
  std::string arg = url;
  char program[] = "xdg-open";
  char* argv[] = {program, arg.data(), nullptr};

  // The grandchild reports a failed exec through this pipe; a successful exec closes it
  // (O_CLOEXEC), so the parent reads end-of-file.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;

  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    close(report[0]);
    setsid();  // leave the game's session: the browser outlives the game and its terminal
    const pid_t grandchild = fork();
    if (grandchild != 0) {
      if (grandchild < 0) {
        const int err = errno;
        (void)!write(report[1], &err, sizeof err);
      }
      _exit(0);  // the grandchild is adopted by init, which reaps it
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);  // ignored dispositions would survive exec
    signal(SIGCHLD, SIG_DFL);
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    execvp(program, argv);
    const int err = errno;
    (void)!write(report[1], &err, sizeof err);
    _exit(127);
  }

  close(report[1]);
  // Reap only our own intermediate child. ECHILD: the game ignores SIGCHLD or reaped it
  // itself; either way it is gone.
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  int err = 0;
  ssize_t n;
  while ((n = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {}
  close(report[0]);
  return n == 0;
}

}  // namespace platform
