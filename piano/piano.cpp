/*
 * Runs the piano screen: opens graphics, draws the picture, then reads characters one at a time
 * until Esc. A note finishes before the next character is read.
 */
#include "piano/piano.h"

#include "piano/key_map.h"
#include "piano/note.h"
#include "platform/console.h"
#include "platform/graph/graph.h"
#include "platform/keys/pc_keys.h"

namespace zodaruv {

void DrawPianoPicture() {
  ClearDevice();
  // Colour and text style stay in force until set again, so each setter must precede what it
  // applies to.
  SetColor(7);
  Line(5, 13, 635, 13);
  Line(635, 13, 635, 475);
  Line(635, 475, 5, 475);
  Line(5, 13, 5, 475);
  SetTextStyle(2, 0, 4);
  SetColor(14);
  OutTextXY(310, 1, "Zodaruv");
  SetTextStyle(1, 0, 3);
  SetColor(1);
  OutTextXY(50, 50, "Press some keys to hear sounds...like piano =)");
  SetTextStyle(0, 0, 2);
  SetColor(2);
  for (const KeyLabelRow& row : KeyLabelRows) OutTextXY(row.x, row.y, row.text);
}

void PlayPiano() {
  ClearScreen();
  std::int16_t driver = 0;
  std::int16_t mode = 0;
  InitGraph(driver, mode, DriverPath);
  DrawPianoPicture();
  std::uint8_t code;
  do {
    code = ReadChar();
    if (const KeyEntry* key = FindKey(code)) PlayNote(key->Frequency, key->BoxX, key->BoxY);
  } while (code != kEscChar);
  CloseGraph();
}

}  // namespace zodaruv
