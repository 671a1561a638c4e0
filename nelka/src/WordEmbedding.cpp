/*
 * Provides english() as one lazily created, process-wide embedding whose vector() answers nullopt
 * for every word.
 */
#include "nelka/WordEmbedding.h"

namespace nelka {

namespace {

class NoVectors final : public WordEmbedding {
public:
    std::optional<QList<double>> vector(const QString &) const override { return std::nullopt; }
};

} // namespace

std::shared_ptr<const WordEmbedding> WordEmbedding::english()
{
    static const std::shared_ptr<const WordEmbedding> instance = std::make_shared<NoVectors>();
    return instance;
}

} // namespace nelka
