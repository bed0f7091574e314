#pragma once

class TRadioGroup;
class TCheckListBox;
class TImage;
class TCheckBox;

// The main window's controls that the commands read and change, handed to code below the main
// window so that it needs no knowledge of the window class itself.
struct MainView {
  TRadioGroup& LibGroup;         // the library list: five slots
  TCheckListBox& CheckListBox1;  // the file list: the files a switch moves, ticked
  TImage& Image1;                // the lamp beside the active library's slot
  TCheckBox& CheckBox1;          // "Overwrite library files when switching libraries"
  TCheckBox& CheckBox2;          // "Copy contents of current library into new library"
};
