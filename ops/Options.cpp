/*
 * Handles the options menu: the two checkboxes are stored into the registry key Globals holds
 * open, and the help file and the web site open through the shell. Each shell failure is raised as
 * a runtime_error that carries the shell's own reason.
 */
#include "Options.h"

#include <stdexcept>

#include "Locations.h"
#include "Quoted.h"
#include "controls/TCheckBox.h"

void SettingsClick(Globals& globals, MainView view) {
  globals.Reg->WriteBool("Overwrite Library", view.CheckBox1.Checked());
  globals.Reg->WriteBool("Copy Content", view.CheckBox2.Checked());
}

std::string helpFilePath(const std::string& executablePath) {
  return Locations::inFolder(Locations::folderOf(executablePath), Locations::kHelpFileName);
}

void ShowHelp(ShellOpener& shell, std::uintptr_t owner, const std::string& executablePath,
              fs::FileSystem& files) {
  const std::string help = helpFilePath(executablePath);
  // Unlike the folders, which open with kSwShow, the help file opens maximised.
  if (const std::string why = shell.open(owner, "open", help, {}, {}, kSwShowMaximized);
      !why.empty())
    throw std::runtime_error("Molvane could not open its help file " + quoted(files.shownPath(help)) +
                             ": " + why);
}

void ZarnetHyperLink(ShellOpener& shell, std::uintptr_t owner) {
  // The address is quoted as written rather than through shownPath, since it is not a file path.
  if (const std::string why = shell.open(owner, "open", kMakerWebAddress, {}, {}, kSwShow);
      !why.empty())
    throw std::runtime_error("Molvane could not open its web site " +
                             quoted(kMakerWebAddress) + ": " + why);
}
