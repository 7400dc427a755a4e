#pragma once
// Reading XML text (the syntax is documented in "qe0/io/XmlFormat.hpp") into
// a new model.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qe0/Model.hpp"

namespace qe::zero::io {

class ParseCustomizer {
public:
    // With evolve on, text in an older data-model version of a schema family
    // that has an evolution hook is carried to the hook's version after it is
    // read (see EvolutionHooks); with evolve off (the default) the text is
    // read in the version it names.
    void setEvolveIfNeeded(bool evolve) noexcept { m_evolve = evolve; }
    bool getEvolveIfNeeded() const noexcept { return m_evolve; }

private:
    bool m_evolve = false;
};

// What an evolution hook is asked to do.
struct EvolutionRequest {
    std::u16string family;       // the namespace without its version segment
    std::u16string fromVersion;  // the version the text was written in
    std::u16string toVersion;    // the version the hook was registered for
};

// Carries a model read in an older version to the hook's version and returns
// the evolved model (may be `parsed` itself); an exception fails the parse.
using EvolutionHook = std::function<Model(const Model& parsed, const EvolutionRequest& request)>;

// Extension point for an evolution engine: one hook per schema family.
// The parser reads text of that family in its own version (its schema must
// be registered), then, when evolve is on and that version is not the hook's,
// hands the model to the hook and gives the hook's result as its own.
class EvolutionHooks {
public:
    // Replaces an earlier hook of the family.
    static void registerHook(std::u16string family, std::u16string toVersion, EvolutionHook hook);
    static void unregisterHook(const std::u16string& family);
};

namespace text {
class DocumentCheck;
class Outline;
}  // namespace text

// The check of a document's characters and the outline of its markup that a
// parse starts with, made ahead while its UTF-8 text still grows at its end
// (as it is read a piece at a time), so that they overlap the reading:
// grown() after each growth. A parse given it reads only what is left and
// refuses exactly as without it; the text parsed must be the grown text, its
// bytes unchanged.
//
// The text may also grow on a thread of its own while the parse reads it
// into a model on another (XmlParser::readWhileGrowing): the reading thread
// then calls grown(), moving() before the text's buffer moves or bytes
// already handed on change, and ended() once nothing more comes. The model
// read so waits here for parseStringInPlace, which takes it when the parse
// was not let go.
class TextCheckAhead {
public:
    TextCheckAhead();
    ~TextCheckAhead();
    TextCheckAhead(const TextCheckAhead&) = delete;
    TextCheckAhead& operator=(const TextCheckAhead&) = delete;
    void grown(std::string_view textSoFar) noexcept;
    // Blocks until a parse reading along has let go of the text.
    void moving() noexcept;
    // `wholeText` is the grown text as it stays, or empty when the reading failed.
    void ended(std::string_view wholeText) noexcept;
    // Whether a model read along waits for parseStringInPlace.
    bool holdsModelReadAlong() const noexcept;
    // Where the text grown so far is refused whatever may follow it: the
    // offset in the text of a fault of its characters or markup before which
    // nothing else can be found, once that is certain. The rest of the text
    // need not come: parseStringInPlace of the text grown so far refuses it
    // as it refuses any text that begins so. With `settle` (asked right after
    // grown(), when nothing more comes) a parse reading along first lets go
    // of the text, and what it outlined is outlined here: the answer then
    // depends on the text alone. Asked on the thread that grows the text, or
    // once it has ended.
    std::optional<std::size_t> refused(bool settle = false) noexcept;

    struct Handover;  // between the two threads

private:
    friend class XmlParser;
    void decideRefusal() noexcept;
    std::unique_ptr<text::DocumentCheck> m_check;
    std::unique_ptr<text::Outline> m_outline;
    std::unique_ptr<Handover> m_handover;
    std::string_view m_document;  // the document last grown
    std::size_t m_mark = 0;       // the byte order mark before it
    std::optional<std::size_t> m_refusedAt;
};

class XmlParser {
public:
    ParseCustomizer& getCustomizer() noexcept { return m_customizer; }
    const ParseCustomizer& getCustomizer() const noexcept { return m_customizer; }

    // Reads a document into a new model, created by the framework's builder
    // factories (or element factories and reflection) inside one transaction
    // of that model; elements keep their UUIDs; references are set once every
    // element exists. The model's load counter is at least 1 while the text
    // is read and back to its old value afterwards, on every path. On failure
    // a "qe0:messages" message naming the line is thrown (exceptions of
    // element classes pass unchanged), the new model is destroyed and the
    // resulting model is empty.
    void parseString(const std::u16string& text);
    // The same for UTF-8 text.
    void parseString(const std::string& text);
    // The same, with `text` as the parser's working space: no copy of it is
    // made, and afterwards it holds no meaning.
    void parseStringInPlace(std::string& text);
    // The same for text whose check was made ahead as it grew; the model
    // read while it grew, when there is one.
    void parseStringInPlace(std::string& text, TextCheckAhead& checked);
    // Reads the text into a model while it grows on another thread, as far as
    // it can read it as parseStringInPlace would; lets go of it (leaving the
    // whole parse to parseStringInPlace) when it cannot, when the text moves
    // and on any failure. `expectedBytes`: a hint of the text's size. Returns
    // once the reading ended or the text was let go.
    void readWhileGrowing(TextCheckAhead& text, std::size_t expectedBytes = 0) noexcept;

    // The model of the last successful parse; empty otherwise.
    const Model& getResultingModel() const noexcept { return m_model; }

private:
    ParseCustomizer m_customizer;
    Model m_model;
};

}  // namespace qe::zero::io
