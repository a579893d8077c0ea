#pragma once

// What the game asks of the device: its hardware figures (to choose a first graphics quality),
// its language (to choose a first interface language), vibration, quitting, and opening a web
// address in the user's browser.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Interface languages the device may report. Unknown: no language set, or the "C"/"POSIX"
// locale. Other: a language the table below does not name.
enum class Language {
  Unknown,
  Turkish,
  English,
  French,
  German,
  Arabic,
  Spanish,
  ChineseSimplified,
  ChineseTraditional,
  Portuguese,
  Russian,
  Japanese,
  Korean,
  Italian,
  Other,
};

// Hardware figures as reported (or, for tests and the command line, as imposed).
struct DeviceInfo {
  int processorCount = 0;         // logical processors this process may run on, >= 0
  int processorFrequencyMHz = 0;  // highest frequency of processor 0 in MHz; 0 = unknown
  int systemMemoryMB = 0;         // physical memory in MB (2^20 bytes); 0 = unknown
  Language language = Language::Unknown;
};

class Device {
 public:
  // Reads the figures of this machine once: affinity mask, sysfs/procfs, sysconf and the
  // locale environment.
  Device();
  explicit Device(const DeviceInfo& info);

  int processorCount() const { return info_.processorCount; }
  int processorFrequencyMHz() const { return info_.processorFrequencyMHz; }
  int systemMemoryMB() const { return info_.systemMemoryMB; }
  Language deviceLanguage() const { return info_.language; }
  const DeviceInfo& info() const { return info_; }

  // Vibrates once through the handler a backend installed (gamepad rumble, say); without one
  // it does nothing.
  void vibrate();
  void setVibrateHandler(std::function<void()> handler) { vibrate_ = std::move(handler); }

  // Asks the frame loop to end after the current frame.
  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Opens a web address in the user's browser. Only "http://" and "https://" addresses with a
  // host, at most kMaxUrlLength bytes, and without spaces or control characters are accepted;
  // anything else is refused (false) without running anything. The default launcher runs
  // xdg-open directly (no shell) in a detached process; true means xdg-open was started.
  bool openURL(std::string_view url);
  static bool isOpenableURL(std::string_view url);
  static constexpr size_t kMaxUrlLength = 4096;  // bytes

  // Replaces what runs an accepted address (tests, or a backend with its own browser call).
  using UrlLauncher = std::function<bool(const std::string& url)>;
  void setUrlLauncher(UrlLauncher launcher) { launchUrl_ = std::move(launcher); }
  // fork + execvp("xdg-open", url), double-forked so no zombie is left and no SIGCHLD
  // handling of the caller is disturbed. True when the exec succeeded.
  static bool launchWithXdgOpen(const std::string& url);

  // Probing, exposed as pure functions of their inputs so they can be checked on any machine.
  static DeviceInfo probe();
  // "zh_TW.UTF-8", "pt-BR", "tr", "C" ... → language. Case of the code does not matter.
  static Language languageFromLocale(std::string_view locale);
  // Applies LANGUAGE (its first non-empty entry), LC_ALL, LC_MESSAGES, LANG in this order;
  // the first set and non-empty one decides. `getenv` returns nullptr for an unset variable.
  static Language languageFromEnvironment(const std::function<const char*(const char*)>& getenv);
  // Contents of cpufreq/cpuinfo_max_freq (kHz) → MHz, rounded; 0 when unreadable.
  static int frequencyFromMaxFreqKHz(std::string_view text);
  // Contents of /proc/cpuinfo → the largest "cpu MHz" figure, rounded; 0 when none.
  static int frequencyFromCpuInfo(std::string_view text);

 private:
  DeviceInfo info_;
  std::function<void()> vibrate_;
  UrlLauncher launchUrl_ = &Device::launchWithXdgOpen;
  bool quitRequested_ = false;
};

}  // namespace platform
