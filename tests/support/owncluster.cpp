/*
 * Drives scripts/pgcluster.sh. The constructor starts a cluster whose state file lives in a
 * temporary directory and, on success, points TALVORO_TEST_SERVER at it. The destructor restores
 * the earlier value, or unsets it when it was empty, and stops the cluster.
 */
#include "tests/support/owncluster.h"

#include <QDir>
#include <QProcess>

OwnCluster::OwnCluster(const QString &setUpTool)
    : m_state(QDir(m_dir.path()).filePath(QStringLiteral("cluster.state")))
    , m_previous(qgetenv("TALVORO_TEST_SERVER"))
{
    m_started = script({QStringLiteral("start"), m_state, setUpTool});
    if (m_started)
        qputenv("TALVORO_TEST_SERVER", m_state.toLocal8Bit());
}

OwnCluster::~OwnCluster()
{
    if (m_previous.isEmpty())
        qunsetenv("TALVORO_TEST_SERVER");
    else
        qputenv("TALVORO_TEST_SERVER", m_previous);
    script({QStringLiteral("stop"), m_state});
}

bool OwnCluster::pause()
{
    return script({QStringLiteral("pause"), m_state});
}

bool OwnCluster::resume()
{
    return script({QStringLiteral("resume"), m_state});
}

// Each step runs the script with a 120-second limit; a timeout, crash or non-zero exit stores the
// arguments and the merged output in m_error.
bool OwnCluster::script(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TALVORO_SOURCE_DIR "/scripts/pgcluster.sh"), arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = arguments.join(QLatin1Char(' ')) + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}
