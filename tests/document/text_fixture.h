// Puts a text straight into the document, in a heap buffer of exactly its
// bytes and the NUL, so the sanitizer flags any read past them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/document.h"
#include "document/viewsettings.h"

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseDocument();
        ViewSettings = kDefaultViewSettings;
    }
    void TearDown() override { ReleaseDocument(); }

    void SetText(const std::string& bytes) {
        ReleaseDocument();
        buffer_ = std::make_unique<char[]>(bytes.size() + 1);
        bytes.copy(buffer_.get(), bytes.size());
        buffer_[bytes.size()] = '\0';
        TextDocument.Text = buffer_.get();
        TextDocument.Size = static_cast<int32_t>(bytes.size());
    }
    std::string Text() const { return std::string(TextDocument.Text, static_cast<size_t>(TextDocument.Size)); }

    std::unique_ptr<char[]> buffer_;
};
