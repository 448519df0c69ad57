/*
 * Turns the text of a drumkit.xml into a HydrogenKit by descending through the document with one
 * forward-only QXmlStreamReader. Each reading helper is entered on its element's start tag and
 * normally returns on the matching end tag, so the caller's loop goes on with the next sibling.
 * Malformed XML does not throw inside the helpers: their loops simply run out, and
 * ParseHydrogenKit tests the reader's error before it returns a kit. FullVelocityLayer works
 * later, on the parsed layers alone.
 */
#include "commands/HydrogenKit.h"

#include <QString>
#include <QXmlStreamReader>

#include "platform/TamboroError.h"

namespace tamboro {

namespace {

constexpr char kNamespace[] = "http://www.hydrogen-music.org/drumkit";

// The text of the current element, read token by token: a field holds only text, so an
// element inside it (which Qt's IncludeChildElements would follow by recursion, one stack frame
// per level) marks the drumkit as damaged.
QString ElementText(QXmlStreamReader& xml) {
  // Copied before reading on, because the reader's name changes with the next tag and the error
  // below quotes both.
  const QString field = xml.qualifiedName().toString();
  QString text;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::Characters:
        // One text can arrive in pieces: "Sna<!-- x -->re" comes as two and is joined to "Snare".
        text += xml.text();
        break;
      case QXmlStreamReader::EndElement:
        return text.trimmed();
      case QXmlStreamReader::StartElement:
        throw TamboroError("drumkit.xml is damaged: its <" + field.toStdString() +
                           "> holds the element <" + xml.qualifiedName().toString().toStdString() +
                           "> at line " + std::to_string(xml.lineNumber()) +
                           ", where only a text belongs");
      default:  // comments, processing instructions, errors (reported by the caller)
        break;
    }
  }
  // Reached only when the input breaks off or is malformed; ParseHydrogenKit then rejects the
  // whole document.
  return text.trimmed();
}

std::string Text(QXmlStreamReader& xml) { return ElementText(xml).toStdString(); }

double Number(QXmlStreamReader& xml, double fallback) {
  // QString parses in the C locale, so "0.5" reads the same on every desktop, while "0,5" or an
  // empty element gives the fallback.
  bool ok = false;
  const double value = ElementText(xml).toDouble(&ok);
  return ok ? value : fallback;
}

HydrogenLayer ReadLayer(QXmlStreamReader& xml) {
  HydrogenLayer layer;
  while (xml.readNextStartElement()) {
    const auto name = xml.name();
    if (name == u"filename") {
      layer.fileName = Text(xml);
    } else if (name == u"min") {
      layer.min = Number(xml, 0.0);
    } else if (name == u"max") {
      layer.max = Number(xml, 1.0);
    } else if (name == u"gain") {
      layer.gain = Number(xml, 1.0);
    } else {
      // An element left unread would have its end tag taken for the layer's, ending this loop
      // early.
      xml.skipCurrentElement();
    }
  }
  return layer;
}

// Layers of several components land in the instrument's one list, in document order.
void ReadComponent(QXmlStreamReader& xml, HydrogenInstrument& instrument) {
  while (xml.readNextStartElement()) {
    if (xml.name() == u"layer") {
      instrument.layers.push_back(ReadLayer(xml));
    } else {
      xml.skipCurrentElement();
    }
  }
}

HydrogenInstrument ReadInstrument(QXmlStreamReader& xml) {
  HydrogenInstrument instrument;
  while (xml.readNextStartElement()) {
    const auto name = xml.name();
    if (name == u"name") {
      instrument.name = Text(xml);
    } else if (name == u"volume") {
      instrument.volume = Number(xml, 1.0);
    } else if (name == u"gain") {
      instrument.gain = Number(xml, 1.0);
    } else if (name == u"muteGroup") {
      instrument.muteGroup = static_cast<int>(Number(xml, -1.0));
    } else if (name == u"midiOutNote") {
      bool ok = false;
      const int note = ElementText(xml).toInt(&ok);
      // A value such as 128 or "abc" is dropped, leaving the field as it was.
      if (ok && note >= 0 && note <= 127) instrument.midiOutNote = note;
    } else if (name == u"filename") {
      // The oldest schema: one sample for every velocity.
      HydrogenLayer layer;
      layer.fileName = Text(xml);
      instrument.layers.push_back(layer);
    } else if (name == u"layer") {
      instrument.layers.push_back(ReadLayer(xml));
    } else if (name == u"instrumentComponent") {
      ReadComponent(xml, instrument);
    } else {
      xml.skipCurrentElement();
    }
  }
  return instrument;
}

void ReadInstrumentList(QXmlStreamReader& xml, HydrogenKit& kit) {
  while (xml.readNextStartElement()) {
    if (xml.name() == u"instrument") {
      kit.instruments.push_back(ReadInstrument(xml));
    } else {
      xml.skipCurrentElement();
    }
  }
}

}  // namespace

HydrogenKit ParseHydrogenKit(const std::string& text) {
  // The reader uses the bytes of `text` without copying them, so `text` must outlive it.
  QXmlStreamReader xml(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
  HydrogenKit kit;
  // Other errors, such as plain text in place of a root, fall through to the check after the loop.
  if (!xml.readNextStartElement()) {
    // An empty document is foreign rather than broken: it has no root at all.
    if (!xml.hasError() || xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
      throw TamboroError("drumkit.xml is not a Hydrogen drumkit: it holds no element");
  }
  if (!xml.hasError()) {
    const bool ours =
        xml.namespaceUri().isEmpty() || xml.namespaceUri() == QLatin1String(kNamespace);
    if (xml.name() != u"drumkit_info" || !ours) {
      throw TamboroError("drumkit.xml is not a Hydrogen drumkit: its root element is <" +
                         xml.qualifiedName().toString().toStdString() + ">");
    }
    while (xml.readNextStartElement()) {
      const auto name = xml.name();
      if (name == u"name") {
        kit.name = Text(xml);
      } else if (name == u"author") {
        kit.author = Text(xml);
      } else if (name == u"license") {
        kit.license = Text(xml);
      } else if (name == u"instrumentList") {
        ReadInstrumentList(xml, kit);
      } else {
        xml.skipCurrentElement();
      }
    }
  }
  // The loops end alike at a closing tag and at an error; only this test keeps a half-read kit
  // from being returned.
  if (xml.hasError()) {
    throw TamboroError("drumkit.xml is broken: " + xml.errorString().toStdString() + " at line " +
                       std::to_string(xml.lineNumber()));
  }
  if (kit.name.empty()) throw TamboroError("drumkit.xml gives the kit no name");
  return kit;
}

const HydrogenLayer* FullVelocityLayer(const HydrogenInstrument& instrument) {
  const HydrogenLayer* best = nullptr;
  for (const HydrogenLayer& layer : instrument.layers) {
    if (layer.fileName.empty()) continue;
    if (layer.max >= 1.0) return &layer;
    if (best == nullptr || layer.max > best->max) best = &layer;
  }
  return best;
}

}  // namespace tamboro
