import os

import qx_testmedia

CATALOGUE = qx_testmedia.catalogue()


def media(name):
    return qx_testmedia.make(name)


def pytest_report_header(config):
    return "qx test media: " + os.environ.get("QX_TEST_MEDIA_DIR", "(default)")
