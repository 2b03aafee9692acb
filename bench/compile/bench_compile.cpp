/*
 * Times the compile of a full configuration. initTestCase writes ParGen.xml and S7_Protocol.xml
 * once into a temporary folder, and every benchmark reads those files, so QtTest must run it
 * first. loadAndValidateRules times the editor's load and check instead.
 */
#include "image/Compile.h"
#include "lang/TextTable.h"
#include "params/ParGenModel.h"
#include "s7access/S7ProtocolModel.h"

#include "FullRules.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A full configuration: 512 enabled read rules and 512 enabled write rules
// with every field set, spread over the ten connections the converter has.
class BenchCompile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void compileAndWriteBanks();
    void compileOnly();
    void loadAndValidateRules();

private:
    QTemporaryDir m_dir;
    QString m_parGen;
    QString m_s7;
};

void BenchCompile::initTestCase()
{
    m_parGen = m_dir.filePath(QStringLiteral("ParGen.xml"));
    m_s7 = m_dir.filePath(QStringLiteral("S7_Protocol.xml"));
    ParGenModel parameters;
    parameters.Eth_Conn_Device_Name = QStringLiteral("packaging-line-3");
    parameters.Eth_Conn_Enable_DNS = true;
    parameters.S7_Protocol_EN_GAT = true;
    QVERIFY(SaveParGen(parameters, m_parGen));

    auto rules = std::make_unique<S7ProtocolModel>();
    // A position step of 1 makes each rule's Position equal its row, and the types cycle through
    // Word, Real and String.
    fillFullRules(*rules, {QStringLiteral("Word"), QStringLiteral("Real"), QStringLiteral("String")},
                  QStringLiteral("32"), 1);
    QVERIFY(rules->Save(m_s7));
}

void BenchCompile::compileAndWriteBanks()
{
    // The 1024 check is 512 read plus 512 write rules, so a count short of every rule fails the
    // benchmark.
    QBENCHMARK
    {
        const CompileResult compiled = Compile_Images(m_parGen, m_s7);
        QVERIFY(compiled.ok);
        QCOMPARE(compiled.images.ruleCount, 1024);
        QVERIFY(Write_Bank_Files(compiled.images, m_dir.path()));
    }
}

void BenchCompile::compileOnly()
{
    QBENCHMARK
    {
        QVERIFY(Compile_Images(m_parGen, m_s7).ok);
    }
}

void BenchCompile::loadAndValidateRules()
{
    TextTable texts;
    texts.Fill_Default_Texts();
    // The model is loaded again into this same object on each iteration, and the texts above are
    // filled once, outside the timed part.
    auto rules = std::make_unique<S7ProtocolModel>();
    QBENCHMARK
    {
        QVERIFY(rules->Load(m_s7).ok());
        QVERIFY(rules->Controllo_dati(texts).ok);
    }
}

QTEST_GUILESS_MAIN(BenchCompile)
#include "bench_compile.moc"
