#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Small binary values under the user's configuration folder, addressed by a
// key path and a value name the way the component's stored configuration is.
namespace ser {

// $XDG_CONFIG_HOME/shelfwise, else $HOME/.config/shelfwise.
std::filesystem::path UserConfigFolder();

class ConfigStore {
 public:
  explicit ConfigStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The value's bytes, or nullopt when it does not exist. Raises
  // plat::Exception for an unusable key or name or an unreadable file.
  std::optional<std::string> Read(const std::string& key, const std::string& name) const;
  // Writes the value (creating the key when missing) in one step, so a
  // reader sees the old or the new bytes. Raises plat::Exception on failure.
  void Write(const std::string& key, const std::string& name, const std::string& bytes) const;

 private:
  // The file of a value: key parts split at "\" or "/" become folders.
  // Raises for a part or name that would leave the store ("..").
  std::filesystem::path ValuePath(const std::string& key, const std::string& name) const;

  std::filesystem::path folder_;
};

}  // namespace ser
