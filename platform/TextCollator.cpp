/*
 * Orders UTF-8 texts by the rules of Qt's default locale, converting both to QString for each
 * comparison.
 */
#include "platform/TextCollator.h"

#include <QCollator>
#include <QLocale>
#include <QString>

namespace platform {

struct TextCollator::Impl {
    QCollator collator{QLocale()};
};

TextCollator::TextCollator() : impl_(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
TextCollator::~TextCollator() = default;

int TextCollator::Compare(std::string_view a, std::string_view b) const {
    return impl_->collator.compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                                   QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())));
}

}  // namespace platform
