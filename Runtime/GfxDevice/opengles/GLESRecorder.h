#pragma once
// The recording backend of the GL dispatch table: while a recorder lives, every GL call the engine
// makes is logged as text ("glEnable(GL_BLEND)", "glVertexPointer(3, GL_FLOAT, 32, vb+0)") instead
// of reaching a driver. Queries answer what the recorder was told. Tests assert call sequences with
// it; benchmarks count calls. One recorder at a time, on the main thread.
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GLESRecorder
{
public:
    // Installs the recording table; the destructor puts back the table that was in use.
    GLESRecorder();
    ~GLESRecorder();
    GLESRecorder(const GLESRecorder&) = delete;
    GLESRecorder& operator=(const GLESRecorder&) = delete;

    // The calls since construction or the last Clear, oldest first. Error queries are not
    // recorded: whether they happen depends on the build, not on the caller.
    const std::vector<std::string>& Calls() const { return m_Calls; }
    size_t Count() const { return m_Names.size(); }
    // Calls of one function, by its GL name ("glEnable").
    int CountOf(const char* function) const;
    // The recorded calls of the named functions only, in order.
    std::vector<std::string> CallsOf(const std::vector<std::string>& functions) const;
    void Clear();
    // Keeps only the function names: no text is formatted (for benchmarks).
    void SetCountOnly(bool countOnly) { m_CountOnly = countOnly; }
    bool IsCountOnly() const { return m_CountOnly; }

    // Pointers within [base, base + size) are written as name+offset.
    void NamePointer(const void* base, size_t size, const std::string& name);
    // The 16-bit indices the last glDrawElements read.
    const std::vector<uint16_t>& LastDrawnIndices() const { return m_LastIndices; }

    // What queries answer. glGetString(GL_EXTENSIONS) starts as the extensions Mesa reports that
    // the engine reads; glGetFloatv(GL_MODELVIEW_MATRIX) starts as the identity; other values as
    // zeros.
    void SetExtensions(const std::string& extensions) { m_Extensions = extensions; }
    void SetFloats(GLenum name, const std::vector<float>& values) { m_Floats[name] = values; }
    void SetIntegers(GLenum name, const std::vector<GLint>& values) { m_Integers[name] = values; }
    void SetIsTexture(bool answer) { m_IsTexture = answer; }
    // The next glGetError answers this error (once).
    void QueueError(GLenum error) { m_QueuedErrors.push_back(error); }

    // How the recorder writes float arrays, for expected texts: "{1, 0, 0.5}".
    static std::string FormatFloats(const float* values, int count);
    // The name of a GL enumeration value, or its hexadecimal number.
    static std::string FormatEnum(GLenum value);

    static GLESRecorder* Current() { return s_Current; }

    // Used by the recording functions.
    void Record(const char* function, const std::string& arguments);
    std::string FormatPointer(const void* pointer) const;

private:
    friend struct GLESRecorderAnswers;

    struct NamedRange
    {
        const uint8_t* base;
        size_t size;
        std::string name;
    };

    std::vector<std::string> m_Calls;
    std::vector<const char*> m_Names;
    std::vector<NamedRange> m_Ranges;
    std::vector<uint16_t> m_LastIndices;
    std::string m_Extensions;
    std::string m_Version;
    std::map<GLenum, std::vector<float>> m_Floats;
    std::map<GLenum, std::vector<GLint>> m_Integers;
    std::vector<GLenum> m_QueuedErrors;
    GLuint m_NextName;
    bool m_IsTexture;
    bool m_CountOnly;
    GLESFunctions m_Previous;

    static GLESRecorder* s_Current;
};
