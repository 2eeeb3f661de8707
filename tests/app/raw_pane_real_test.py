#!/usr/bin/python3
"""Raw… and Show times in a real window under Xvfb against the emulated
Triad, worked with clicks and key presses and read through the accessibility
bus: the View menu opens the pane, CC typed and sent fills the table with the
status reply's bytes in order, the echo marked, and the status line says that
the window's values may no longer be the controller's; Show times puts the
time column before the log's lines and takes it away again. With --shot, the
pane after the exchange saved as a PNG.

Usage: raw_pane_real_test.py --console PATH --probe PATH --artifacts DIR [--shot FILE]
"""

import os
import re
import sys

# No cache files in the source tree.
sys.dont_write_bytecode = True
import real_window_test as flow  # noqa: E402
from desktop_session import Atspi, Desktop, Failure, find, run_main, text_of, wait_until, window_test_arguments

PANE = 'Raw Bytes'
RAW_SENT = "Raw bytes sent: the window's values may no longer be the controller's; send Status (CC) to read them."
STATUS_BYTES = ['CC', '00', '80', '00', '00', 'AC', 'BC', 'DC', '01', 'DC', '02', '0D']
TIMED = re.compile(r'\d\d:\d\d:\d\d\.\d{3} +\d+\.\d ms  204       0xCC')


def pane_of(run):
    app = run.window.get_parent()

    def look():
        for i in range(app.get_child_count()):
            child = app.get_child_at_index(i)
            if child is not None and child.get_name() == PANE:
                return child
        return None

    return wait_until(look, 10, 'the raw pane')


def view_menu(run, downs):
    """Opens the View menu with a click and picks the item downs steps down
    (separators are skipped)."""
    run.desktop.click(run.widget(name='View'))
    run.desktop.keys(*['Down'] * downs, 'Return')


def cells(table, column):
    return [Atspi.Table.get_accessible_at(table, row, column).get_name()
            for row in range(Atspi.Table.get_n_rows(table))]


def raw_status_query(run):
    view_menu(run, 1)
    pane = pane_of(run)
    field = find(pane, description='raw bytes')
    run.desktop.click(field)
    run.desktop.xdotool('type', '--delay', '20', 'cc')
    wait_until(lambda: text_of(field) == 'cc', 5, 'the typed bytes in the field')
    run.desktop.click(find(pane, name='Send', role='push button'))
    table = find(pane, description='raw bytes received')
    wait_until(lambda: Atspi.Table.get_n_rows(table) == len(STATUS_BYTES), 10, 'the status reply in the table')
    flow.check(cells(table, 1) == STATUS_BYTES, 'the table lists %r' % cells(table, 1))
    marks = cells(table, 4)
    flow.check(marks[0] == 'echo' and not any(marks[1:]), 'the echo marks read %r' % marks)
    message = wait_until(lambda: run.widget('statusMessage').get_name(), 5, 'a message on the status line')
    flow.check(message == RAW_SENT, 'the status line says %r' % message)
    return pane


def show_times(run):
    plain = run.text('receivedView')
    view_menu(run, 2)
    wait_until(lambda: TIMED.match(run.text('receivedView')), 5, 'the time column in the log')
    timed = run.text('receivedView').splitlines()
    flow.check(len(timed) == len(plain.splitlines()), 'the log has %d lines with times, %d without'
               % (len(timed), len(plain.splitlines())))
    view_menu(run, 2)
    wait_until(lambda: run.text('receivedView') == plain, 5, 'the log without times')


def main():
    args = window_test_arguments(('--shot', 'the pane after a status query sent raw, saved as a PNG'))
    failed = os.path.join(args.artifacts, 'raw_pane.png')
    flow.MOVE_TIME_MS = 20
    with Desktop() as desktop:
        run = flow.ConsoleRun(desktop, args)
        try:
            run.start()
            flow.search_and_open(run)
            flow.status_query(run)
            pane = raw_status_query(run)
            if args.shot:
                box = pane.get_extents(Atspi.CoordType.SCREEN)
                desktop.screenshot(args.shot, crop=(box.x, box.y, box.width, box.height))
            # The pane may cover the window's menu and Exit.
            run.desktop.click(find(pane, name='Close', role='push button'))
            wait_until(lambda: not pane.get_state_set().contains(Atspi.StateType.SHOWING), 10, 'the pane to close')
            show_times(run)
            flow.exit_console(run)
            report = run.stop_probe()
            flow.check(report.get('received') == 'EE CC CC',
                       'the controller received %r, not EE CC CC' % report.get('received'))
        except Failure:
            if run.console is not None and run.console.poll() is None:
                desktop.screenshot(failed)
            raise
    return 0


if __name__ == '__main__':
    run_main(main)
