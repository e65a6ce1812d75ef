#pragma once

#include <QString>
#include <QTemporaryDir>

// A throwaway database server of one test's own (scripts/pgcluster.sh with a state file of its
// own), for a test that stops and starts the server: the cluster the other tests share must not
// go away under them. While it lives, TALVORO_TEST_SERVER names it, so TestHome makes its
// databases there from the shipped first rows.
class OwnCluster
{
public:
    // `setUpTool`: talvoro_server, which fills the cluster's template database.
    explicit OwnCluster(const QString &setUpTool);
    ~OwnCluster();
    OwnCluster(const OwnCluster &) = delete;
    OwnCluster &operator=(const OwnCluster &) = delete;

    bool isRunning() const { return m_started; }
    QString error() const { return m_error; }
    // Stops the server keeping its data (its sessions are ended), and starts it again.
    bool pause();
    bool resume();

private:
    bool script(const QStringList &arguments);

    QTemporaryDir m_dir;
    QString m_state;
    QByteArray m_previous;
    bool m_started = false;
    QString m_error;
};
