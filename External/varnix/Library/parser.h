#pragma once
// The shader language's parser: turns the text of one shader into a runtime shader.
#include <string>

namespace Varnix
{
class IntShader;

// Parses and links a shader text; the caller owns the result. Null when the text does not parse
// (every problem is reported as a "Varnix error: " line, and any report made while the text is
// read fails the parse), when no subshader can run on this device, or when called while a parse
// is under way. Linking may parse the fallback shader, after this parse is done with the parser.
IntShader* ParseShader(const char* text);
// The parse alone, unlinked: everything the text builds, whether or not it can run here, for
// tools and tests that look at what a text says. Null for the same errors as ParseShader's parse.
IntShader* ParseShaderWithoutLink(const char* text);

// Limits of the grammar's parse stack: nesting that would need more entries is a syntax error.
enum
{
    kParseStackLimit = 10000,
    // Entries a shader takes before its first category: the keyword, its name, the brace, the
    // properties and the body.
    kParseStackShaderEntries = 5,
    // Entries each open category adds: the body so far, the keyword, the brace and its commands.
    kParseStackCategoryEntries = 4,
    kMaxCategoryDepth = (kParseStackLimit - kParseStackShaderEntries) / kParseStackCategoryEntries
};

// The renderer kind parses use without a graphics device, the same as this device reports.
enum
{
    kDefaultRendererType = 3
};
}
