// The cost of a backup at the real key-derivation parameters (64 MiB, 3 passes, 4 lanes): the key
// derivation alone, side by side with Debian's argon2 command timed as a whole process, and writing and
// opening the backup of a workspace of 5,000 contacts and 50 recipes.
#include "backup/backup_crypto.h"
#include "backup/workspace_backup_service.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

using namespace dorvalink;

// Times key derivation alone, the argon2 command as a yardstick, writing and opening a
// password-protected backup of a large workspace, and opening share backups of two sizes made
// without a password. This password serves the cases that need one, and largeWorkspace supplies
// the bundle for both full-backup cases. Inputs are prepared before the timed loops, and the
// service's asynchronous calls are run to completion through runTask, so an iteration covers the
// whole operation.
const QString kPassword = QStringLiteral("a long enough password");

void BM_KeyDerivation(benchmark::State& state)
{
    const backup::SecretBytes password = backup::SecretBytes::fromUtf8(kPassword);
    // Sixteen bytes, as long as the salt passed to the argon2 command, so both sides get input of
    // the same shape.
    const QByteArray salt(16, 's');
    for (auto _ : state)
        benchmark::DoNotOptimize(backup::deriveBackupKey(password, salt, backup::kStandardBackupKdf));
}
BENCHMARK(BM_KeyDerivation)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Argon2CommandAsAProcess(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess argon2;
        // The -k option counts KiB, so 65536 is 64 MiB. These options have to follow
        // kStandardBackupKdf if it changes, or the two figures no longer compare equal work.
        argon2.start(QStringLiteral("argon2"), {"somesaltsomesalt", "-id", "-t", "3", "-k", "65536", "-p", "4", "-l", "32", "-r"});
        argon2.write(kPassword.toUtf8());
        // The command reads the password until its input ends; without this it would keep waiting
        // until the timeout below.
        argon2.closeWriteChannel();
        // waitForFinished also returns false when the process could not start, so a missing
        // command ends here too.
        if (!argon2.waitForFinished(60'000) || argon2.exitCode() != 0) {
            state.SkipWithError("the argon2 command is missing or failed: run ./dev setup");
            return;
        }
    }
}
// Real time is essential here: the work happens in a child process, which this process's own CPU
// time does not include.
BENCHMARK(BM_Argon2CommandAsAProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

data::WorkspaceBundle largeWorkspace()
{
    data::WorkspaceBundle bundle;
    QList<data::ContactGroup> groups;
    for (int i = 0; i < 5000; ++i) {
        const QString text = QStringLiteral("수신자 %1 · Recipient %1").arg(i);
        bundle.library.contacts.append(data::WatermarkContact{QStringLiteral("c%1").arg(i), text, text, text,
                                                              QStringLiteral("r%1@example.com").arg(i), true, true});
    }
    for (int g = 0; g < 50; ++g) {
        QStringList members;
        // Group g takes the hundred contacts from g * 100, so group 49 holds c4900 to c4999 and
        // the 50 groups cover all 5,000 contacts once.
        for (int i = g * 100; i < g * 100 + 100; ++i)
            members.append(QStringLiteral("c%1").arg(i));
        groups.append(data::ContactGroup(QStringLiteral("g%1").arg(g), QStringLiteral("그룹 %1").arg(g), true, members));
    }
    bundle.library = data::ContactLibrary(bundle.library.contacts, groups);
    for (int r = 0; r < 50; ++r) {
        data::WatermarkSettings settings = data::defaultWatermarkSettings();
        // Sizes run from 20 to 69, so no two recipes have the same settings.
        settings.fontSize = 20 + r;
        bundle.presets.append(data::WatermarkPreset{QStringLiteral("p%1").arg(r), QStringLiteral("레시피 %1").arg(r), settings});
    }
    for (int i = 0; i < 20; ++i)
        bundle.taskRecipientIds.append(QStringLiteral("c%1").arg(i));
    bundle.lastSettings = data::defaultWatermarkSettings();
    return bundle;
}

void BM_WriteFullBackup(benchmark::State& state)
{
    const backup::WorkspaceBackupService service;
    const data::WorkspaceBundle bundle = largeWorkspace();
    qsizetype size = 0;
    for (auto _ : state)
        size = test::runTask(service.encodeWorkspaceBackup(bundle, QStringLiteral("1.0.2+100"), kPassword)).size();
    state.counters["fileKiB"] = double(size) / 1024;
}
BENCHMARK(BM_WriteFullBackup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenFullBackup(benchmark::State& state)
{
    const backup::WorkspaceBackupService service;
    // Encoded once outside the loop, so only opening is timed.
    const QByteArray file = test::runTask(service.encodeWorkspaceBackup(largeWorkspace(), QStringLiteral("1.0.2+100"), kPassword));
    for (auto _ : state)
        benchmark::DoNotOptimize(test::runTask(service.openWorkspaceBackup(file, kPassword)));
}
BENCHMARK(BM_OpenFullBackup)->Unit(benchmark::kMillisecond)->UseRealTime();

// A share backup (no key derivation) of n contacts and n / 10 nested groups, each holding ten contacts:
// opening it (reading, validation, the cycle check) should grow linearly with n up to the limits.
void BM_OpenShareBackupOfManyItems(benchmark::State& state)
{
    const int contacts = int(state.range(0));
    data::WorkspaceBundle bundle;
    bundle.kind = data::WorkspaceBackupKind::share;
    QList<data::WatermarkContact> list;
    QList<data::ContactGroup> groups;
    for (int i = 0; i < contacts; ++i) {
        const QString id = QStringLiteral("c%1").arg(i);
        list.append(data::WatermarkContact{id, id, id, id, QString(), true, true});
    }
    for (int g = 0; g < contacts / 10; ++g) {
        QStringList members;
        for (int i = g * 10; i < g * 10 + 10; ++i)
            members.append(QStringLiteral("c%1").arg(i));
        // Each group has the next one as its only child, which makes a single chain as deep as the
        // list is long: 25,000 contacts give 2,500 nested groups. The last group has no child, so
        // the chain ends without a cycle.
        const QStringList child = g + 1 < contacts / 10 ? QStringList{QStringLiteral("g%1").arg(g + 1)} : QStringList{};
        groups.append(data::ContactGroup(QStringLiteral("g%1").arg(g), QStringLiteral("G"), g == 0, members, child));
    }
    bundle.library = data::ContactLibrary(list, groups);
    const backup::WorkspaceBackupService service;
    const QByteArray file = test::runTask(service.encodeWorkspaceBackup(bundle, QStringLiteral("1.0.2+100"), std::nullopt));
    for (auto _ : state)
        benchmark::DoNotOptimize(test::runTask(service.openWorkspaceBackup(file, std::nullopt)));
    state.counters["fileKiB"] = double(file.size()) / 1024;
}
// The sizes are a factor of four apart, so linear growth shows as roughly four times the time.
BENCHMARK(BM_OpenShareBackupOfManyItems)->Arg(25'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Created before any benchmark runs, since Qt's event handling relies on an application
    // object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
