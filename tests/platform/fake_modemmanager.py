'''Fake ModemManager for the platform tests (a python-dbusmock template).

One modem at /org/freedesktop/ModemManager1/Modem/0 with its SIMs, shaped by
the JSON parameters:
  NoModem               true: the manager has no modem
  EquipmentIdentifier   the modem's IMEI
  State, UnlockRequired MMModemState and MMModemLock values
  Imsi, OperatorIdentifier
                        the properties of the SIM in use
  NoSim                 true: the slot is empty ("Sim" is "/")
  SimSlots              list of booleans, one per slot: is a SIM inserted
  Hang                  true: GetManagedObjects answers only after 3 seconds
  Garbled               true: GetManagedObjects answers with a list of texts
'''

import dbus

BUS_NAME = 'org.freedesktop.ModemManager1'
MAIN_OBJ = '/org/freedesktop/ModemManager1'
MAIN_IFACE = 'org.freedesktop.ModemManager1'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

MODEM_IFACE = 'org.freedesktop.ModemManager1.Modem'
SIM_IFACE = 'org.freedesktop.ModemManager1.Sim'
NO_SIM = dbus.ObjectPath('/')

MODEM_STATE_REGISTERED = 8
MODEM_LOCK_NONE = 1


def add_sim(mock, index, imsi, operator_identifier):
    path = dbus.ObjectPath(f'{MAIN_OBJ}/SIM/{index}')
    mock.AddObject(path, SIM_IFACE, {
        'SimIdentifier': dbus.String(f'8935891000000000{index:03d}'),
        'Imsi': dbus.String(imsi),
        'OperatorIdentifier': dbus.String(operator_identifier),
        'OperatorName': dbus.String('Fake Operator'),
    }, [])
    return path


def load(mock, parameters):
    if parameters.get('Hang'):
        mock.AddMethod('org.freedesktop.DBus.ObjectManager', 'GetManagedObjects', '', 'a{oa{sa{sv}}}',
                       'import time; time.sleep(3); ret = {}')
    if parameters.get('Garbled'):
        mock.AddMethod('org.freedesktop.DBus.ObjectManager', 'GetManagedObjects', '', 'as',
                       'ret = ["/org/freedesktop/ModemManager1/Modem/0"]')
    if parameters.get('NoModem'):
        return

    active = NO_SIM
    if not parameters.get('NoSim'):
        active = add_sim(mock, 0, parameters.get('Imsi', ''), parameters.get('OperatorIdentifier', ''))

    properties = {
        'EquipmentIdentifier': dbus.String(parameters.get('EquipmentIdentifier', '')),
        'Manufacturer': dbus.String('Fake Modems'),
        'State': dbus.Int32(parameters.get('State', MODEM_STATE_REGISTERED)),
        'UnlockRequired': dbus.UInt32(parameters.get('UnlockRequired', MODEM_LOCK_NONE)),
        'Sim': active,
    }
    if 'SimSlots' in parameters:
        slots = [active]
        for index, inserted in enumerate(parameters['SimSlots'][1:], start=1):
            slots.append(add_sim(mock, index, '', '') if inserted else NO_SIM)
        properties['SimSlots'] = dbus.Array(slots, signature='o')
    mock.AddObject(f'{MAIN_OBJ}/Modem/0', MODEM_IFACE, properties, [])
