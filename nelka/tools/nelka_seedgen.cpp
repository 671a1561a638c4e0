// Builds the learned parser's resource bundle: the schema resources of
// nelka/resources plus the seed rows, seed model and manifest made from the
// synthetic receipts. Usage: nelka_seedgen <resources folder> <bundle folder>
#include "nelka/NelkaSeed.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: nelka_seedgen <resources folder> <bundle folder>\n", stderr);
        return 2;
    }
    try {
        nelka::NelkaSeed::write(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                &nelka::NelkaSeed::heldOutPercent);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "nelka_seedgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
