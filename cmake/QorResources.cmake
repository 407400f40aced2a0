# Files compiled into the module, in build order: the factory presets in
# alphabetical order of file name, then the fonts, then the images. The
# factory install walks this order, so keep it.
set(QOR_RESOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/resources")
set(QOR_RESOURCE_FILES
  "presets/Bass Huge Low End.kel"
  "presets/Bass Mr Crunchy.kel"
  "presets/Bass Presence.kel"
  "presets/Default.kel"
  "presets/Drums Big Rooms.kel"
  "presets/Drums Bigger Kick.kel"
  "presets/Drums Crunchy Rooms.kel"
  "presets/Drums Rounder Snare.kel"
  "presets/Drums Silky Overheads.kel"
  "presets/FX Old Radio.kel"
  "presets/Guitars Bright Push.kel"
  "presets/Guitars Warm Tone.kel"
  "presets/Loops Bigger Tone.kel"
  "presets/Loops Crunchy Presence.kel"
  "presets/Loops Warm It Up.kel"
  "presets/My Preset.kel"
  "presets/Vox Analog Crunch.kel"
  "presets/Vox Presence.kel"
  "presets/Vox Tube Saturation.kel"
  "fonts/JostBlack.ttf"
  "fonts/MontserratBold.ttf"
  "fonts/MontserratLight.ttf"
  "fonts/MontserratMedium.ttf"
  "images/QOR_Knob_Black.png"
  "images/QOR_Knob_Orange.png"
  "images/QOR_Knob_Red.png"
  "images/QOR_Knob_White.png"
  "images/QOR_BG.png")
list(TRANSFORM QOR_RESOURCE_FILES PREPEND "${QOR_RESOURCE_DIR}/")

juce_add_binary_data(QorBinaryData HEADER_NAME BinaryData.h NAMESPACE BinaryData SOURCES ${QOR_RESOURCE_FILES})
