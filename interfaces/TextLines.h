#pragma once

#include <string>

// The line rules of a multi-line edit control without word wrap, for text held as a string
// with "\r\n" between lines.

// The number of "\r\n" in `text` plus one.
int CountTextLines(const std::string& text);
// Line `index` (from 0) without its "\r\n", cut to at most `maxLength` characters; empty when
// there is no such line.
std::string TextLine(const std::string& text, int index, int maxLength);
// `text` without everything up to and including its first "\r\n"; unchanged when it holds
// none.
std::string WithoutFirstLine(std::string text);
// `text` without its final character, then without everything after the last line feed that
// remains (empty when none does): a last line goes together with its "\r\n".
std::string WithoutLastLine(std::string text);
