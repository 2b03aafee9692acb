#include "image/Compile.h"
#include "lang/TextTable.h"
#include "params/ParGenModel.h"
#include "s7access/S7ProtocolModel.h"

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
    const QStringList types = {QStringLiteral("Word"), QStringLiteral("Real"), QStringLiteral("String")};
    for (S7RuleList* list : {&rules->readList(), &rules->writeList()}) {
        for (int row = 1; row <= S7RuleList::Rule_Count; ++row) {
            auto set = [&](S7Field field, const QString& text) { list->setField(row, field, text); };
            set(S7Field::PLC_Address, QStringLiteral("10.0.0.%1").arg(row % 10 + 1));
            set(S7Field::PLC_Port, QStringLiteral("102"));
            set(S7Field::PLC_Type, QStringLiteral("S71500"));
            set(S7Field::Rack, QStringLiteral("0"));
            set(S7Field::Slot, QStringLiteral("1"));
            set(S7Field::Data_Type, types.at(row % 3));
            set(S7Field::String_Len, QStringLiteral("32"));
            set(S7Field::Data_Identifier, QStringLiteral("DB"));
            set(S7Field::DB_Number, QString::number(row));
            set(S7Field::PLC_Area, QStringLiteral("Flags (M) (Merker)"));
            set(S7Field::PLC_Add, QString::number(row * 4));
            set(S7Field::PLC_Bit, QStringLiteral("3"));
            set(S7Field::PollTime, QStringLiteral("250"));
            set(S7Field::OnChange, QStringLiteral("Y"));
            set(S7Field::OnCMD, QStringLiteral("N"));
            set(S7Field::Position, QString::number(row));
            set(S7Field::Bit, QStringLiteral("0"));
            set(S7Field::Swap, QStringLiteral("Y"));
            set(S7Field::SwapWord, QStringLiteral("N"));
            set(S7Field::Mnemonic, QStringLiteral("Tank %1 level").arg(row));
        }
    }
    QVERIFY(rules->Save(m_s7));
}

void BenchCompile::compileAndWriteBanks()
{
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
    auto rules = std::make_unique<S7ProtocolModel>();
    QBENCHMARK
    {
        QVERIFY(rules->Load(m_s7).ok());
        QVERIFY(rules->Controllo_dati(texts).ok);
    }
}

QTEST_GUILESS_MAIN(BenchCompile)
#include "bench_compile.moc"
