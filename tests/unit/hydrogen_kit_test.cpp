// drumkit.xml of every schema version in use, and the refusals of what is none.

#include <gtest/gtest.h>

#include "commands/HydrogenKit.h"
#include "platform/TamboroError.h"

namespace tamboro {
namespace {

// The oldest schema: no namespace, one <filename> per instrument.
const char kOldest[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<drumkit_info>
  <name>Old Kit</name>
  <author>Someone</author>
  <info>From 2005</info>
  <instrumentList>
    <instrument><id>0</id><name>Kick</name><volume>0.8</volume><filename>kick.wav</filename>
    </instrument>
    <instrument><id>1</id><name>Snare</name><filename>snare.wav</filename></instrument>
  </instrumentList>
</drumkit_info>)";

// Layers in the instrument, the namespace, mute groups and notes.
const char kLayered[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<drumkit_info xmlns="http://www.hydrogen-music.org/drumkit"
    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
  <name>Layered</name>
  <author>A &amp; B</author>
  <license>CC BY-SA</license>
  <instrumentList>
    <instrument>
      <id>0</id><name>Closed HH</name><gain>1.5</gain><muteGroup>1</muteGroup>
      <midiOutNote>42</midiOutNote>
      <layer><filename>hh_soft.flac</filename><min>0</min><max>0.5</max><gain>1</gain></layer>
      <layer><filename>hh_hard.flac</filename><min>0.5</min><max>1</max><gain>0.5</gain></layer>
    </instrument>
  </instrumentList>
</drumkit_info>)";

// Layers in <instrumentComponent>, as Hydrogen 0.9.7 and later write them.
const char kComponents[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<drumkit_info xmlns="http://www.hydrogen-music.org/drumkit">
  <name>Components</name>
  <componentList><drumkitComponent><id>0</id><name>Main</name></drumkitComponent></componentList>
  <instrumentList>
    <instrument>
      <id>0</id><name>Open HH</name><muteGroup>-1</muteGroup>
      <instrumentComponent>
        <component_id>0</component_id><gain>1</gain>
        <layer><filename>a.ogg</filename><min>0</min><max>0.3</max></layer>
        <layer><filename>b.ogg</filename><min>0.3</min><max>0.9</max></layer>
      </instrumentComponent>
    </instrument>
  </instrumentList>
</drumkit_info>)";

// A <filename> directly inside the instrument has to arrive as a layer, so that callers find old
// and new kits in the same shape. The absent license reads as an empty string, and the absent note
// as an optional without a value, which keeps it apart from note 0.
TEST(HydrogenKit, TheOldestSchemaGivesOneLayerPerInstrument) {
  const HydrogenKit kit = ParseHydrogenKit(kOldest);
  EXPECT_EQ(kit.name, "Old Kit");
  EXPECT_EQ(kit.author, "Someone");
  EXPECT_EQ(kit.license, "");
  ASSERT_EQ(kit.instruments.size(), 2u);
  EXPECT_EQ(kit.instruments[0].name, "Kick");
  EXPECT_EQ(kit.instruments[0].volume, 0.8);
  EXPECT_FALSE(kit.instruments[0].midiOutNote.has_value());
  // The count is asserted before the layer is dereferenced in the next check, so a kit without
  // layers fails here instead of crashing the test.
  ASSERT_EQ(kit.instruments[1].layers.size(), 1u);
  EXPECT_EQ(FullVelocityLayer(kit.instruments[1])->fileName, "snare.wav");
}

// The instrument's gain of 1.5 and the layer's 0.5 are checked apart: the parser must neither
// multiply them nor let the inner <gain> overwrite the outer one. The author shows that the entity
// &amp; is decoded.
TEST(HydrogenKit, LayersInTheInstrumentWithTheNamespace) {
  const HydrogenKit kit = ParseHydrogenKit(kLayered);
  EXPECT_EQ(kit.author, "A & B");
  EXPECT_EQ(kit.license, "CC BY-SA");
  ASSERT_EQ(kit.instruments.size(), 1u);
  const HydrogenInstrument& hh = kit.instruments[0];
  EXPECT_EQ(hh.gain, 1.5);
  EXPECT_EQ(hh.muteGroup, 1);
  EXPECT_EQ(hh.midiOutNote, 42);
  // Of the two velocity ranges, 0 to 0.5 and 0.5 to 1, only the second reaches 1, so the hard hit
  // is chosen.
  const HydrogenLayer* full = FullVelocityLayer(hh);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->fileName, "hh_hard.flac");
  EXPECT_EQ(full->gain, 0.5);
}

// Layers one level deeper, in a component, must still land in the instrument's own list. Their
// ranges end at 0.3 and 0.9; as neither reaches 1, the one ending at 0.9 is taken rather than
// none.
TEST(HydrogenKit, LayersInComponentsAndTheHighestWhenNoneReachesFullVelocity) {
  const HydrogenKit kit = ParseHydrogenKit(kComponents);
  ASSERT_EQ(kit.instruments.size(), 1u);
  EXPECT_EQ(kit.instruments[0].muteGroup, -1);
  ASSERT_EQ(kit.instruments[0].layers.size(), 2u);
  EXPECT_EQ(FullVelocityLayer(kit.instruments[0])->fileName, "b.ogg");
}

// Builds the deep nestings below from opening and closing tags; a count of 0 gives an empty
// string.
std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Elements nested a million deep where the reader skips what it does not know: skipped
// without recursion, the kit reads.
TEST(HydrogenKit, ADeeplyNestedUnknownElementIsSkipped) {
  // The nesting sits in two places, under the kit and inside an instrument. The kit's <name> comes
  // after the first block, so it is found only if the skipping stops at the matching end tag and
  // reading resumes at the right depth.
  const HydrogenKit kit = ParseHydrogenKit(
      "<drumkit_info><info>" + Repeated("<x>", 1000000) + Repeated("</x>", 1000000) +
      "</info><name>Deep</name><instrumentList><instrument><name>Kick</name><extra>" +
      Repeated("<y>", 100000) + Repeated("</y>", 100000) +
      "</extra></instrument></instrumentList></drumkit_info>");
  EXPECT_EQ(kit.name, "Deep");
  ASSERT_EQ(kit.instruments.size(), 1u);
  EXPECT_EQ(kit.instruments[0].name, "Kick");
}

// One document that must be turned down. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct Refused {
  const char* name;
  std::string xml;
  std::string message;
};

class HydrogenKitRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(HydrogenKitRefused, WithOneMessageNamingTheProblem) {
  // FAIL records the failure and returns, so a document that parses cannot pass. An exception of
  // another type is not caught here and fails the test as well.
  try {
    ParseHydrogenKit(GetParam().xml);
    FAIL() << "accepted";
  } catch (const TamboroError& e) {
    // The whole text is compared, line number included, so rewording a message in the parser means
    // changing its row below.
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, HydrogenKitRefused,
    ::testing::Values(
        Refused{"broken", "<drumkit_info><name>X</name><instrumentList></drumkit_info>",
                "drumkit.xml is broken: Opening and ending tag mismatch. at line 1"},
        Refused{"cut_short", "<drumkit_info><name>X</name>",
                "drumkit.xml is broken: Premature end of document. at line 1"},
        Refused{"empty", "", "drumkit.xml is not a Hydrogen drumkit: it holds no element"},
        Refused{"foreign_root", "<?xml version=\"1.0\"?><song><name>X</name></song>",
                "drumkit.xml is not a Hydrogen drumkit: its root element is <song>"},
        Refused{"foreign_namespace",
                "<k:drumkit_info xmlns:k=\"urn:other\"><k:name>X</k:name></k:drumkit_info>",
                "drumkit.xml is not a Hydrogen drumkit: its root element is <k:drumkit_info>"},
        Refused{"no_name", "<drumkit_info><name> </name><instrumentList/></drumkit_info>",
                "drumkit.xml gives the kit no name"},
        // Read by recursion, this nesting overflowed the stack.
        Refused{"deep_element_in_the_name",
                "<drumkit_info><name>" + Repeated("<a>", 60000) + "x" + Repeated("</a>", 60000) +
                    "</name></drumkit_info>",
                "drumkit.xml is damaged: its <name> holds the element <a> at line 1, where only "
                "a text belongs"},
        Refused{"element_in_a_number",
                "<drumkit_info><name>K</name><instrumentList><instrument>\n<volume><b/>1"
                "</volume></instrument></instrumentList></drumkit_info>",
                "drumkit.xml is damaged: its <volume> holds the element <b> at line 2, where "
                "only a text belongs"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamboro
