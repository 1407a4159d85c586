// The program's part of the state dump.
#include "display/adapter_detection.h"
#include "display/draw.h"
#include "display/key_event.h"
#include "display/video_modes.h"
#include "editor/function_text.h"
#include "function/compiler.h"
#include "function/scale.h"
#include "shell/program_entry.h"

namespace kurvo {

// Hands the program's global state to writer as named values in a fixed order, reading each global
// without changing it. Single values go in at whatever level the caller has open, since no outer
// object is begun or ended here. The key event, geometry, colours and text cursor are nested, and
// each BeginObject needs its EndObject before the next outer value, or that value would land
// inside the object. The keys are plain strings, so renaming a variable leaves the dump's key as
// it was, and a new field appears in the dump once a line is added for it.
void ReportProgramState(StateWriter& writer) {
  writer.Number("scale", scale);
  writer.Text("functionText", functionText.view());
  writer.Number("textPosition", textPosition);

  writer.BeginObject("keyEvent");
  writer.Number("character", keyEvent.character);
  writer.Number("scanCode", keyEvent.scanCode);
  writer.EndObject();

  writer.Number("adapterCode", adapterCode);

  writer.BeginObject("geometry");
  writer.Number("mode", geometry.mode);
  writer.Number("videoSegment", geometry.videoSegment);
  writer.Number("textColumns", geometry.textColumns);
  writer.Number("textRows", geometry.textRows);
  writer.Number("charHeight", geometry.charHeight);
  writer.Number("pixelHeight", geometry.pixelHeight);
  writer.Number("pixelWidth", geometry.pixelWidth);
  writer.Number("leftMargin", geometry.leftMargin);
  writer.Number("originX", geometry.originX);
  writer.Number("originY", geometry.originY);
  writer.Number("xTickSpacing", geometry.xTickSpacing);
  writer.Number("yTickSpacing", geometry.yTickSpacing);
  writer.EndObject();

  writer.BeginObject("colours");
  writer.Number("foreground", colours.foreground);
  writer.Number("background", colours.background);
  writer.Number("textAttribute", colours.textAttribute);
  writer.EndObject();

  writer.Boolean("graphicsActive", graphicsActive);

  writer.BeginObject("textCursor");
  writer.Number("column", textCursor.column);
  writer.Number("row", textCursor.row);
  writer.EndObject();

  writer.Boolean("compileOk", compileOk);
  writer.Boolean("usesX", usesX);
}

}  // namespace kurvo
