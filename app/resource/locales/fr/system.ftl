
## battery
battery_charging = En charge
battery_level = Niveau
battery_reading = Batterie : { $percent } · { $state }
battery_reading_absent = Aucune batterie dans cet appareil
battery_reading_none = État de la batterie pas encore lu
battery_refresh = Lire la batterie

## deviceinfo
deviceinfo_model = Modèle : { $value }
deviceinfo_no = Non
deviceinfo_refresh = Lire les informations de l’appareil
deviceinfo_simulator = Simulateur : { $value }
deviceinfo_system = Système : {$name} {$version}
deviceinfo_yes = Oui

## sensor
sensor_accelerometer = Accéléromètre
sensor_axis_x = x
sensor_axis_y = y
sensor_axis_z = z
sensor_calibrated = Étalonné
sensor_compass = Boussole
sensor_compass_hint = Tenez l’appareil à plat pour lire le cap.
sensor_east = E
sensor_gyroscope = Gyroscope
sensor_heading = Cap { $degrees }°
sensor_live = En direct
sensor_magnetometer = Magnétomètre
sensor_north = N
sensor_permission = Autorisation des capteurs de mouvement
sensor_reading = x { $x } · y { $y } · z { $z } { $unit }
sensor_rotation = Rotation
sensor_rotation_hint = Tournez l’appareil pour voir les vitesses changer.
sensor_south = S
sensor_tilt = Inclinaison
sensor_tilt_hint = Inclinez l’appareil pour déplacer la bulle.
sensor_unavailable = Ce capteur n’est pas disponible
sensor_uncalibrated_hint = Décrivez un huit avec l’appareil pour l’étalonner.
sensor_unit_acceleration = m/s²
sensor_unit_magnetic = µT
sensor_unit_rotation = rad/s
sensor_waiting = En attente de mesures…
sensor_west = O

## system
system_back_arm = Intercepter le retour
system_back_hint = Une fois activé, le geste de retour est traité ici au lieu de quitter la page.
system_back_press = Appuyer sur retour
system_back_status = { $remaining } restants, { $handled } traités
system_back_stop = Arrêter l’interception
